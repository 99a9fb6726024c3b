// A library that another test library imports: DependentLib.dll finds it only in its own folder.
extern "C" __declspec(dllexport) int SiblingValue()
{
    return 42;
}
