// The demonstration plant: a station with a module of every family and a redundant pair. The
// sections hold what the program writes for a module of the code with its default settings (a
// TAG of the plant's own), so that Load all shows plausible values and every dialog can be
// confirmed as it opens.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "tools/stationSim/StationSim.h"

namespace stationsim {
namespace {

constexpr size_t kDemoPlantSectionBytes = 64;

// Writes "offset:hex offset:hex ..." into a section.
void Patch(Bytes& section, const char* runs) {
    for (const char* p = runs; *p != '\0';) {
        char* end = nullptr;
        const long at = std::strtol(p, &end, 10);
        p = end + 1;  // past ':'
        for (size_t i = size_t(at); std::isxdigit(static_cast<unsigned char>(p[0])) && std::isxdigit(static_cast<unsigned char>(p[1])); p += 2, ++i) {
            const char two[3] = {p[0], p[1], '\0'};
            section.at(i) = uint8_t(std::strtoul(two, nullptr, 16));
        }
        while (*p == ' ') ++p;
    }
}

// Channel sections (odd ones where a module has parameter sections).
constexpr const char* kBinaryChannel = "36:02020002";
constexpr const char* kValveChannel = "36:02020002 45:02";
constexpr const char* kRelayChannel = "36:0202";
constexpr const char* kLineFaultChannel = "36:0202 47:af1b7100b91b3f";
constexpr const char* kAnalogChannel = "38:020100000201";
constexpr const char* kCounterChannel = "42:0201 50:0201";
// Parameter sections (the even ones after section 0).
constexpr const char* kCounterParameters = "5:012710c35000010000ea60 23:9896800103000a0001";
constexpr const char* kSupplyParameters = "5:012710c35000010000ea60 20:0f03f8ad2981";
constexpr const char* kHartSupplyParameters = "5:012710c35000010000ea60 19:010f03f8ad2981";
constexpr const char* kIsolatorParameters = "5:012710c35000010000ea60 20:0f03f8ad";
constexpr const char* kIsolatorBParameters = "6:2710c35000010000ea60 20:0f03f63c";
constexpr const char* kRtdParameters = "3:0200032710c35000010000ea60 23:0186a000000103000a";
constexpr const char* kThermocoupleParameters = "3:0500032710c35000010000ea60 23:0186a000000103000a 35:0a";
constexpr const char* kRtd4Parameters = "3:0200112710c35000010000ea60 23:0186a0 31:0a00ff";
constexpr const char* kThermocouple4Parameters = "3:0500012710c35000010000ea60 23:0f424000000103000a 35:0a";
constexpr const char* kVoltageParameters = "6:2710c35000010000ea60 24:27100103000a";

struct DemoModule {
    int slot;
    uint16_t code;
    int channels;
    int sections;
    int width;
    const char* tag;
    uint16_t status;  // status word 1 (bit 15: present; low bits: channels on)
    int valueStep;
    const char* channel;
    const char* parameters;  // nullptr: every section after 0 is a channel section
};

// clang-format off
constexpr DemoModule kPlant[] = {
    {1, 1101, 2, 3, 1, "LS-101", 0x8005, 0, kBinaryChannel, nullptr},
    {2, 1102, 3, 4, 1, "LS-102", 0x8002, 0, kBinaryChannel, nullptr},
    {3, 1103, 1, 3, 1, "FQ-103", 0x8000, 300, kCounterChannel, kCounterParameters},
    {4, 1108, 8, 9, 2, "LS-104", 0x8011, 0, kBinaryChannel, nullptr},
    {6, 2101, 3, 4, 1, "XV-106", 0x8000, 0, kValveChannel, nullptr},
    {7, 3102, 1, 3, 1, "PT-107", 0x8000, 800, kAnalogChannel, kHartSupplyParameters},
    {8, 4101, 1, 3, 1, "FY-108", 0x8000, 400, kAnalogChannel, kIsolatorParameters},
    {9, 3104, 4, 9, 2, "LT-109", 0x8000, 600, kAnalogChannel, kSupplyParameters},
    {11, 4104, 4, 9, 2, "TY-111", 0x8000, 500, kAnalogChannel, kIsolatorBParameters},
    {13, 5101, 1, 3, 1, "TT-113", 0x8000, 160, kAnalogChannel, kRtdParameters},
    {14, 5102, 1, 3, 1, "TT-114", 0x8000, 200, kAnalogChannel, kThermocoupleParameters},
    {15, 5106, 1, 3, 1, "EI-115", 0x8000, 240, kAnalogChannel, kVoltageParameters},
    {16, 6101, 2, 3, 1, "KY-116", 0x8001, 0, kRelayChannel, nullptr},
    {17, 5104, 4, 9, 2, "TT-117", 0x8000, 120, kAnalogChannel, kRtd4Parameters},
    {19, 5105, 4, 9, 2, "TT-119", 0x8000, 180, kAnalogChannel, kThermocouple4Parameters},
    {21, 6103, 4, 5, 2, "XY-121", 0x8000, 0, kLineFaultChannel, nullptr},
    {23, 6104, 4, 5, 2, "XY-123", 0x8000, 0, kLineFaultChannel, nullptr},
    {25, 6105, 4, 5, 2, "XY-125", 0x8000, 0, kRelayChannel, nullptr},
    {27, 6106, 8, 9, 2, "XY-127", 0x8000, 0, kRelayChannel, nullptr},
    {29, 6108, 8, 9, 2, "XY-129", 0x8000, 0, kValveChannel, nullptr},
    {31, 6110, 4, 5, 2, "XY-131", 0x8000, 0, "36:02020002 47:af159500b91563", nullptr},
    // The other valve driver variants and two more group variants fill the station.
    {33, 2102, 3, 4, 1, "XV-133", 0x8000, 0, kValveChannel, nullptr},
    {34, 2103, 3, 4, 1, "XV-134", 0x8000, 0, kValveChannel, nullptr},
    {35, 2104, 3, 4, 1, "XV-135", 0x8000, 0, kValveChannel, nullptr},
    {36, 2105, 3, 4, 1, "XV-136", 0x8000, 0, kValveChannel, nullptr},
    {37, 2106, 3, 4, 1, "XV-137", 0x8000, 0, kValveChannel, nullptr},
    {38, 2107, 3, 4, 1, "XV-138", 0x8000, 0, kValveChannel, nullptr},
    {39, 2108, 3, 4, 1, "XV-139", 0x8000, 0, kValveChannel, nullptr},
    {40, 2109, 3, 4, 1, "XV-140", 0x8000, 0, kValveChannel, nullptr},
    {41, 2110, 3, 4, 1, "XV-141", 0x8000, 0, kValveChannel, nullptr},
    {42, 2111, 3, 4, 1, "XV-142", 0x8000, 0, kValveChannel, nullptr},
    {43, 2112, 3, 4, 1, "XV-143", 0x8000, 0, kValveChannel, nullptr},
    {44, 2113, 3, 4, 1, "XV-144", 0x8000, 0, kValveChannel, nullptr},
    {45, 6111, 4, 5, 2, "XY-145", 0x8000, 0, "36:02020002 47:af178900b91757", nullptr},
    {47, 6112, 4, 5, 2, "XY-147", 0x8000, 0, "36:02020002 47:af1b7100b91b3f", nullptr},
};

// The redundant pair: its second comm unit takes slots 1 and 2; a few modules and the last group
// variants.
constexpr DemoModule kPair[] = {
    {3, 1101, 2, 3, 1, "LS-203", 0x8001, 0, kBinaryChannel, nullptr},
    {4, 3101, 1, 3, 1, "PT-204", 0x8000, 700, kAnalogChannel, kSupplyParameters},
    {5, 6113, 4, 5, 2, "XY-205", 0x8000, 0, "36:02020002 47:af178900b91757", nullptr},
    {7, 6114, 4, 5, 2, "XY-207", 0x8000, 0, "36:02020002 47:af159500b91563", nullptr},
    {9, 6115, 4, 5, 2, "XY-209", 0x8000, 0, "36:02020002 47:aa1f7200b41f40", nullptr},
};
// clang-format on

ModuleSpec Module(const DemoModule& row) {
    ModuleSpec m{row.slot, row.code, row.sections, row.width, row.status, row.valueStep};
    m.data.assign(size_t(row.sections), Bytes(kDemoPlantSectionBytes, 0));
    Bytes& first = m.data[0];
    std::memcpy(first.data() + 2, row.tag, std::strlen(row.tag));
    first[36] = uint8_t(row.channels);
    first[37] = uint8_t(row.sections);
    first[51] = uint8_t(row.width);
    for (int i = 1; i < row.sections; ++i) {
        const bool parameters = row.parameters != nullptr && i % 2 == 0;
        Patch(m.data[size_t(i)], parameters ? row.parameters : row.channel);
    }
    return m;
}

template <size_t N>
StationSpec Station(uint8_t address, const DemoModule (&rows)[N]) {
    StationSpec spec;
    spec.address = address;
    for (const DemoModule& row : rows) spec.modules.push_back(Module(row));
    return spec;
}

}  // namespace

std::vector<StationSpec> Simulator::DemoPlant(uint8_t address) {
    StationSpec plant = Station(address, kPlant);
    HartSpec transmitter;
    transmitter.slot = 7;
    transmitter.tag = "PT-107";
    plant.hart.push_back(transmitter);
    StationSpec pair = Station(uint8_t(address + 1), kPair);
    pair.redundant = true;
    return {plant, pair};
}

}  // namespace stationsim
