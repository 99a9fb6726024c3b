// A library that needs SiblingLib.dll from its own folder.
extern "C" __declspec(dllimport) int SiblingValue();

extern "C" __declspec(dllexport) int DependentValue()
{
    return SiblingValue() + 1;
}
