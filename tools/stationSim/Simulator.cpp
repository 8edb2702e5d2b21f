// The request handler: one Modbus RTU request frame in, the answer bytes out.
#include <deque>
#include <mutex>

#include "platform/serial/Crc16.h"
#include "tools/stationSim/DeviceImage.h"
#include "tools/stationSim/StationSim.h"

namespace stationsim {
namespace {

constexpr uint8_t kReadFileRecord = 20;
constexpr uint8_t kWriteFileRecord = 21;
constexpr uint8_t kWriteRegister = 6;
// Shares the value 6 with the function code above but is a different thing: this one is compared
// with the first byte of each sub-request, the other with the frame's second byte.
constexpr uint8_t kReferenceType = 6;
constexpr uint8_t kNoise = 0xA5;

// The frame grows by two bytes before the checksum is computed, so the CRC has room at the end and
// the length passed on leaves those two bytes out.
Bytes WithCrc(Bytes frame) {
    frame.resize(frame.size() + 2);
    plat::serial::AppendCrc16(frame.data(), frame.size() - 2);
    return frame;
}

// Setting the top bit of the function marks the answer as a refusal: function 20 (0x14) comes back
// as 0x94, followed by the code, five bytes with the CRC.
Bytes ExceptionFrame(uint8_t unit, uint8_t function, uint8_t code) { return WithCrc({unit, uint8_t(function | 0x80), code}); }

// High byte first: the bytes 0x01 0x02 give 0x0102, or 258. The caller must have checked that two
// bytes are there.
uint16_t Word(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The records that always commit a fault (see kFaultSlotBase).
bool IsFaultRecord(uint16_t file, uint16_t record) {
    // A record number holds the slot in its high byte and the index in its low byte. The index
    // plays no part here, so a whole slot stands for one fault.
    const int slot = record >> 8;
    return file == kServiceFile && slot >= kFaultSlotBase && slot < kFaultSlotBase + 8;
}

}  // namespace

// The mutex guards every other field. The methods below don't lock; they rely on the Simulator
// method that calls them holding it. It isn't recursive, so code running under it must not call
// back into a locking Simulator method.
struct Simulator::Impl {
    mutable std::mutex mutex;
    DeviceImage image;
    std::deque<FaultSpec> faults;
    std::vector<Exchange> journal;
    std::function<void(const Exchange&)> observer;

    FaultSpec TakeFault(uint8_t unit, int slot, int index);
    Bytes Proper(uint8_t answering, const uint8_t* f, size_t n);
    Bytes ReadRecords(uint8_t answering, const uint8_t* f, size_t n);
    Bytes WriteRecords(uint8_t answering, const uint8_t* f, size_t n);
    Answer Process(const uint8_t* f, size_t n, Fault& committed);
};

// Faults are tried in the order they were injected and the first match wins; a negative unit, slot
// or index in the spec matches anything. Each match uses up one count, so a fault with count 2
// hits two requests and is then erased.
FaultSpec Simulator::Impl::TakeFault(uint8_t unit, int slot, int index) {
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if ((it->unit >= 0 && it->unit != unit) || (it->slot >= 0 && it->slot != slot) || (it->index >= 0 && it->index != index)) continue;
        FaultSpec taken = *it;
        if (--it->count <= 0) faults.erase(it);
        return taken;
    }
    return FaultSpec{};
}

// Function 20: every sub-request is a record of the file, read as the image holds it.
Bytes Simulator::Impl::ReadRecords(uint8_t answering, const uint8_t* f, size_t n) {
    const uint8_t byteCount = f[2];
    // The five extra bytes are unit, function, byte count and the two of the CRC. One sub-request
    // therefore makes a 12-byte frame, and the limit 0xF5 (245) allows 35 of them.
    if (byteCount < 7 || byteCount > 0xF5 || byteCount % 7 != 0 || n != size_t(byteCount) + 5) return ExceptionFrame(answering, f[1], kIllegalDataValue);
    Bytes answer{answering, f[1], 0};
    for (size_t at = 3; at < 3 + size_t(byteCount); at += 7) {
        // After the reference type at offset 0 come file, record number and word count, two bytes
        // each, which makes the step of 7.
        const uint16_t file = Word(f + at + 1), record = Word(f + at + 3), words = Word(f + at + 5);
        if (words == 0) return ExceptionFrame(answering, f[1], kIllegalDataValue);
        if (f[at] != kReferenceType || words > 124) return ExceptionFrame(answering, f[1], kIllegalDataAddress);
        RecordResult r;
        // A fault record is answered with zeros without asking the image, so that faults which
        // spoil a finished answer have one to work on.
        if (IsFaultRecord(file, record))
            r.data.assign(size_t(words) * 2, 0);
        else
            r = image.Read(answering, file, record, words);
        if (r.exception != 0) return ExceptionFrame(answering, f[1], r.exception);
        // The length byte also counts the reference type after it: 64 data bytes are announced as
        // 65.
        answer.push_back(uint8_t(r.data.size() + 1));
        answer.push_back(kReferenceType);
        answer.insert(answer.end(), r.data.begin(), r.data.end());
        // This is a tighter bound than the 124 words above, since it counts the two bytes in front
        // of each record too: 122 words make 244 + 2 = 246, over 245, and are refused.
        if (answer.size() - 3 > 0xF5) return ExceptionFrame(answering, f[1], kIllegalDataAddress);
    }
    answer[2] = uint8_t(answer.size() - 3);
    return WithCrc(std::move(answer));
}

// Function 21: the sub-requests are checked first, then written in order; the answer echoes
// the request.
Bytes Simulator::Impl::WriteRecords(uint8_t answering, const uint8_t* f, size_t n) {
    const uint8_t byteCount = f[2];
    // The least is 9, a 7-byte sub-request header and one word; the most, 0xFB (251), makes a
    // frame of 256 bytes.
    if (byteCount < 9 || byteCount > 0xFB || n != size_t(byteCount) + 5) return ExceptionFrame(answering, f[1], kIllegalDataValue);
    const size_t end = 3 + size_t(byteCount);
    // This pass only walks the lengths, so a malformed later sub-request is refused before an
    // earlier one has changed the image.
    for (size_t at = 3; at < end;) {
        // The header must fit before its word count is read; the next check then covers the data.
        // With byteCount 9, end is 12: one word ends at 3 + 7 + 2 = 12 and passes, two words would
        // end at 14 and are refused.
        if (at + 7 > end) return ExceptionFrame(answering, f[1], kIllegalDataValue);
        const size_t bytes = size_t(Word(f + at + 5)) * 2;
        if (bytes == 0 || at + 7 + bytes > end) return ExceptionFrame(answering, f[1], kIllegalDataValue);
        if (f[at] != kReferenceType) return ExceptionFrame(answering, f[1], kIllegalDataAddress);
        at += 7 + bytes;
    }
    for (size_t at = 3; at < end;) {
        const uint16_t file = Word(f + at + 1), record = Word(f + at + 3);
        const size_t bytes = size_t(Word(f + at + 5)) * 2;
        if (!IsFaultRecord(file, record)) {
            const RecordResult r = image.Write(answering, file, record, Bytes(f + at + 7, f + at + 7 + bytes));
            // A refusal by the image stops the loop here, and the records written before it stay
            // written.
            if (r.exception != 0) return ExceptionFrame(answering, f[1], r.exception);
        }
        at += 7 + bytes;
    }
    // The request's CRC is left off and computed anew, because the unit byte may change.
    Bytes echo(f, f + n - 2);
    echo[0] = answering;
    return WithCrc(std::move(echo));
}

// Builds the answer of a device without faults; Process spoils it afterwards if a fault asks for
// that. It relies on Process having checked that the frame has at least 4 bytes and a valid CRC.
Bytes Simulator::Impl::Proper(uint8_t answering, const uint8_t* f, size_t n) {
    switch (f[1]) {
        case kReadFileRecord: return ReadRecords(answering, f, n);
        case kWriteFileRecord: return WriteRecords(answering, f, n);
        case kWriteRegister: {
            if (n != 8) return ExceptionFrame(answering, f[1], kIllegalDataValue);
            image.WriteRegister(answering, Word(f + 2), Word(f + 4));
            Bytes echo(f, f + 6);
            echo[0] = answering;
            return WithCrc(std::move(echo));
        }
        default: return ExceptionFrame(answering, f[1], kIllegalFunction);
    }
}

Answer Simulator::Impl::Process(const uint8_t* f, size_t n, Fault& committed) {
    committed = Fault::None;
    // A device ignores frames that are damaged or meant for another unit.
    if (n < 4 || !plat::serial::HasValidCrc16(f, n)) return {};
    // Answers carry this unit, while injected faults are matched against the address in the
    // request. A frame dropped here or by the CRC check uses up no fault.
    const std::optional<uint8_t> answering = image.AnsweringUnit(f[0]);
    if (!answering) return {};
    // Twelve bytes is the shortest valid file request, so the bytes up to f[7] can be read. Only
    // the first sub-request picks the fault: its file is at f[4], its slot at f[6] and its index
    // at f[7]. Other requests get slot and index -1, which a fault set for a certain slot or index
    // never matches.
    const bool fileRequest = (f[1] == kReadFileRecord || f[1] == kWriteFileRecord) && n >= 12;
    const int slot = fileRequest ? f[6] : -1, index = fileRequest ? f[7] : -1;
    FaultSpec fault;
    // The slot's distance from the base selects the kind: the first fault slot gives the Fault of
    // value 1, the eighth that of value 8. The injected faults stay untouched on this path.
    if (fileRequest && IsFaultRecord(Word(f + 4), Word(f + 6)))
        fault.kind = Fault(slot - kFaultSlotBase + 1);
    else
        fault = TakeFault(f[0], slot, index);
    committed = fault.kind;
    // These faults return before Proper runs, so a write they hit doesn't change the image. The
    // faults in the second switch let the request take effect and alter only its answer.
    switch (fault.kind) {
        case Fault::Silence: return {};
        case Fault::StrayByte: return Answer{{kNoise}, false};
        case Fault::Exception: return Answer{ExceptionFrame(*answering, f[1], fault.exceptionCode), false};
        case Fault::Busy: return Answer{ExceptionFrame(*answering, f[1], kDeviceBusy), false};
        default: break;
    }
    Bytes answer = Proper(*answering, f, n);
    switch (fault.kind) {
        // The bytes stay intact; the flag tells PtyFront to hold them until the next frame or
        // Release.
        case Fault::LateAnswer: return Answer{answer, true};
        case Fault::BadCrc: answer.back() ^= 0xFF; break;
        // Cuts the CRC and the byte before it: an 8-byte echo shrinks to 5 bytes, an exception
        // frame from 5 to 2.
        case Fault::ShortFrame: answer.resize(answer.size() > 3 ? answer.size() - 3 : 1); break;
        case Fault::WrongUnit: {
            // Keeps the top bit and moves the lower seven to another value from 1 to 120: 5
            // becomes 6, 120 becomes 1. The CRC is then renewed, so the wrong unit is the only
            // thing amiss in the frame.
            const uint8_t other = uint8_t((answer[0] & 0x80) | ((answer[0] & 0x7F) % 120 + 1));
            answer[0] = other;
            answer = WithCrc(Bytes(answer.begin(), answer.end() - 2));
            break;
        }
        default: break;
    }
    return Answer{answer, false};
}

Simulator::Simulator() : m_impl(std::make_unique<Impl>()) {}
Simulator::~Simulator() = default;

bool Simulator::AddStation(const StationSpec& station) {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->image.AddStation(station);
}

// Only builds the description; no simulator holds the station until it is given to AddStation.
StationSpec Simulator::DemoStation(uint8_t address) {
    StationSpec spec;
    spec.address = address;
    spec.modules = {
        {1, 1101, 3, 1, 0x8005},       // switch amplifier, 2 channels, both on
        {2, 2101, 4, 1, 0x8000},       // solenoid valve driver
        {3, 3101, 3, 1, 0x8000, 800},  // transmitter power supply, a moving value: sections 0 to 2
        {4, 4101, 3, 1, 0x8000, 400},  // output isolator: sections 0 to 2
        {5, 5101, 3, 1, 0x8000, 160},  // temperature converter
        {6, 6101, 3, 1, 0x8001},       // relay, 2 channels, the first on
    };
    return spec;
}

bool Simulator::HasUnit(uint8_t unit) const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->image.HasUnit(unit);
}

bool Simulator::PutRecord(uint8_t unit, int slot, int index, const Bytes& data) {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->image.Put(unit, slot, index, data);
}

std::optional<Bytes> Simulator::GetRecord(uint8_t unit, int slot, int index) const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->image.Get(unit, slot, index);
}

void Simulator::InjectFault(const FaultSpec& fault) {
    std::lock_guard lock(m_impl->mutex);
    // A count of zero or less must not enter the queue: TakeFault lowers the count after choosing
    // the fault, so such an entry would still strike once.
    if (fault.kind != Fault::None && fault.count > 0) m_impl->faults.push_back(fault);
}

void Simulator::ClearFaults() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->faults.clear();
}

// Every request is journaled, also one that gets no answer, and a late answer is recorded at once
// although it is sent later. The observer is copied under the lock but called after it is
// released, so it may call back into the simulator, for example to read the journal, without a
// deadlock.
Answer Simulator::Handle(const uint8_t* frame, size_t count) {
    Exchange exchange;
    Answer answer;
    std::function<void(const Exchange&)> observer;
    {
        std::lock_guard lock(m_impl->mutex);
        exchange.request.assign(frame, frame + count);
        answer = m_impl->Process(frame, count, exchange.fault);
        exchange.answer = answer.bytes;
        m_impl->journal.push_back(exchange);
        observer = m_impl->observer;
    }
    if (observer) observer(exchange);
    return answer;
}

namespace {
constexpr int kUnitSectionSlot = 49;
constexpr int kIdentificationIndex = 1;
constexpr int kLastModuleSlot = 48;
constexpr size_t kSectionSize = 64;
}  // namespace

// Reads without a frame: no CRC, no fault and no journal entry. The HART data is asked first, and
// the image only when that has nothing for this slot and index.
RecordResult Simulator::ReadRecord(uint8_t unit, int slot, int index, uint16_t words) {
    std::lock_guard lock(m_impl->mutex);
    // Both must fit a byte, as they are packed into one record number below: slot 3, index 1 gives
    // 0x0301.
    if (slot < 0 || slot > 255 || index < 0 || index > 255) return RecordResult{kIllegalDataAddress, {}};
    if (auto hart = m_impl->image.HartRead(unit, slot, index)) return *hart;
    RecordResult result = m_impl->image.Read(unit, kServiceFile, uint16_t(slot << 8 | index), words);
    // Applies only when no word count is given; a read that names one keeps the exception. For
    // slot 7 the result is a 7 followed by 63 zeros.
    if (result.exception == kIllegalDataAddress && index == 0 && slot >= 1 && slot <= kLastModuleSlot && words == 0) {
        // Through the frame every slot answers its first section; an empty one carries type
        // code 0.
        result = RecordResult{0, Bytes(kSectionSize, 0)};
        result.data[0] = uint8_t(slot);
    }
    return result;
}

RecordResult Simulator::WriteRecord(uint8_t unit, int slot, int index, const Bytes& data) {
    std::lock_guard lock(m_impl->mutex);
    if (slot < 0 || slot > 255 || index < 0 || index > 255) return RecordResult{kIllegalDataAddress, {}};
    if (auto hart = m_impl->image.HartWrite(unit, slot, index, data)) return *hart;
    if (slot == kUnitSectionSlot && index == kIdentificationIndex) {
        // A download through the frame sends the identification section with the others; the
        // unit keeps its own identification and acknowledges the write.
        RecordResult present = m_impl->image.Read(unit, kServiceFile, uint16_t(slot << 8 | index), 0);
        // The data sent is discarded, but the exception of the read is passed on, so the write
        // fails where the section can't be read.
        return RecordResult{present.exception, {}};
    }
    return m_impl->image.Write(unit, kServiceFile, uint16_t(slot << 8 | index), data);
}

bool Simulator::SetHartDevice(uint8_t unit, const HartSpec& device) {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->image.SetHartDevice(unit, device);
}

// Replaces the previous observer. A Handle that has already copied the old one may still call it
// after this returns.
void Simulator::SetObserver(std::function<void(const Exchange&)> observer) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->observer = std::move(observer);
}

std::vector<Exchange> Simulator::Journal() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->journal;
}

std::vector<Command> Simulator::Commands() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->image.Commands();
}

size_t Simulator::RequestCount() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->journal.size();
}

// Clears the image's command list along with the exchanges; injected faults and the stored records
// stay.
void Simulator::ClearJournal() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->journal.clear();
    m_impl->image.ClearCommands();
}

}  // namespace stationsim
