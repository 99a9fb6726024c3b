// The installer stand-in the builder tests attach payloads to. Its exit code shows that a
// package built from it still starts.
int main()
{
    return 7;
}
