#include "ipAssign/DtmGlobal.h"

#include "platform/ui/MessageLoop.h"

namespace ipassign {

void Wait(LONG& seconds) {
    if (seconds <= 0) {
        plat::PumpMessages(0);
        return;
    }
    plat::PumpMessages(static_cast<DWORD>(seconds) * 1000u);
}

}  // namespace ipassign
