// The service-bus master: a request built as the program builds it (a record read of slot and
// index with the default or a wished length, or a record write), sent with TransferDataCom over
// a line whose answers are the fuzz bytes. Layout: request kind, slot, index, wished length,
// then answers, one per attempt (an attempt without one hears silence): a flags byte, a length
// byte and the bytes. Flag bit 0 appends a good CRC, so the checks behind the CRC are reached.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "testing/SimServiceBus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Setup();
    qzfuzz::Input in(data, size);
    const size_t kind = in.Pick(3);
    const int slot = in.Byte();
    const int index = in.Byte();
    const int wish = in.Byte();
    std::vector<std::vector<uint8_t>> answers;
    while (in.RestSize() > 0 && answers.size() < 8) answers.push_back(in.Frame());

    // The service bus of the program's dialogs, its line answering the fuzz bytes in place of the
    // simulator, with three tries per request (six attempts).
    qz::testing::SimServiceBus bus;
    size_t next = 0;
    bus.line->SetResponder([&](qz::testing::FakeSerialLine& l, const qz::testing::FakeSerialLine::Bytes&) {
        if (next < answers.size()) l.Inject(answers[next++], 5);
    });
    bus.transfer.SetComRetry(3);
    comm::CMainFrameComm& frame = bus.transfer;
    if (kind == 0) {
        frame.SetModBusString(5, slot, index, 0);
    } else if (kind == 1) {
        const std::vector<BYTE> record(64, 0x5A);
        frame.SetModBusString(5, slot, index, 64, &record);
    } else {
        frame.SetModBusString(5, slot, index, wish);
    }
    frame.TransferDataCom(frame.GetTransferBuffer(0), frame.GetTransferLength(), TRUE);
    return 0;
}
