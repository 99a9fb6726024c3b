// The shipped programs and libraries replace the C++ runtime's default terminate handler. The
// runtime's own handler writes the type of the uncaught exception before it aborts, and for that
// it takes the whole C++ name demangler: about a third of an installer program's code. This one
// aborts without the message. An exception that reaches std::terminate is a fault of the program
// either way; the process ends as before, through abort().
//
// The runtime calls the handler by this name; a definition in an object that is linked before the
// runtime library is taken instead of the library's. Only the deliverables link this file.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    std::abort();
}
}  // namespace __gnu_cxx
