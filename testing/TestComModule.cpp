// The COM module of a test program that links this library: the fakes of the test frame are
// COM objects of the program itself and count their locks on it. A test program that defines
// its own module with QZ_COM_MODULE keeps it; the linker then leaves this file out.
#include "platform/com/Object.h"

namespace {
plat::com::ComModule g_testingModule(nullptr, 0, nullptr);
}

QZ_COM_MODULE(g_testingModule)
