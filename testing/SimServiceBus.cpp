/*
 * Connects the main window's communication half to the station simulator over a fake serial line.
 * Request frames go to the simulator, and its answers are injected back into the line with a
 * delay. Open takes the port before it creates the window, and Close undoes both in reverse order.
 */
#include "testing/SimServiceBus.h"

#include <memory>

namespace qz::testing {

namespace {

// The fake line CMyComm takes over; `raw` keeps the test's view of it.
std::unique_ptr<plat::serial::ISerialLine> NewLine(FakeSerialLine** raw) {
    // Ownership moves to the caller; the raw pointer is good only while the returned line lives.
    auto line = std::make_unique<FakeSerialLine>();
    *raw = line.get();
    return line;
}

// The simulator's answer arrives 5 ms of clock time after the request.
constexpr uint64_t kAnswerDelayMs = 5;

}  // namespace

BEGIN_MESSAGE_MAP(ServiceBusWindow, CWnd)
ON_MESSAGE(comm::WM_MAIN_READ_DATA, OnRead)
END_MESSAGE_MAP()

LRESULT ServiceBusWindow::OnRead(WPARAM wParam, LPARAM lParam) {
    if (beforeRead) beforeRead(wParam);
    reads.push_back(wParam);
    return comm->OnMessage(comm::WM_MAIN_READ_DATA, wParam, lParam);
}

HRESULT SimDpv1::UpLoadDataSection(CModulList* station, int slot, int index, std::vector<BYTE>& data) {
    const stationsim::RecordResult r = m_sim.ReadRecord(uint8_t(station->GetUnitAddress()), slot, index);
    // Every exception becomes E_FAIL, and `data` is left as it was.
    if (r.exception != 0) return E_FAIL;
    data.assign(r.data.begin(), r.data.end());
    return S_OK;
}

SimServiceBus::SimServiceBus(std::function<BOOL()> isStandalone)
    : serial(NewLine(&line)),
      users(serial, [this] { return IsStandalone(); }),
      transfer(*this, serial),
      m_isStandalone(std::move(isStandalone)) {
    line->SetResponder([this](FakeSerialLine& l, const FakeSerialLine::Bytes& frame) {
        const stationsim::Answer answer = sim.Handle(frame);
        // An empty answer injects nothing, so the requester sees a silent line.
        if (!answer.bytes.empty()) l.Inject(answer.bytes, kAnswerDelayMs);
    });
    CComParamBlock block;
    block.m_nBaud = 9600;
    block.m_strDevice = "/dev/ttyTEST";
    block.UpdateSettingsText();
    serial.SetParameters(block);
    transfer.SetComRetry(1);
}

bool SimServiceBus::Open(ServiceBusWindow& main) {
    if (!users.CommPortOpen()) return false;
    // Set before the window is created, so that Close still gives the port back when CreateEx
    // fails.
    m_main = &main;
    main.comm = &transfer;
    return main.CreateEx(0, nullptr, "main", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0) != FALSE;
}

void SimServiceBus::Close() {
    // Makes Close harmless without an Open and on a second call.
    if (m_main == nullptr) return;
    m_main->DestroyWindow();
    m_main = nullptr;
    users.CommPortClose();
}

}  // namespace qz::testing
