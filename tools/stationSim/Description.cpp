// The station description file: "station" lines, each followed by its "module" lines.
#include <charconv>
#include <sstream>

#include "tools/stationSim/StationSim.h"

namespace stationsim {
namespace {

// Accepts the text only as a whole: from_chars must succeed and stop at the end, so "", "12x",
// "+5" and, in base 16, "0x1F" are refused. The range includes both ends. The value is stored
// before the range is checked: "121" with a maximum of 120 returns false but leaves 121 in value,
// so callers must not use it after a failure.
bool Number(const std::string& text, long min, long max, long& value, int base = 10) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value, base);
    return ec == std::errc() && p == end && value >= min && value <= max;
}

// "6.10" -> 0x0610: major and minor in hexadecimal, as the firmware version is shown.
bool Firmware(const std::string& text, uint16_t& version) {
    // Both parts are read as hexadecimal digits, so "6.10" gives 6 << 8 | 0x10 = 0x0610 while
    // "6.1" gives 0x0601. A second dot ends up in the minor part and makes it fail. The version is
    // written only when both parts are valid.
    const size_t dot = text.find('.');
    long major = 0, minor = 0;
    if (dot == std::string::npos || !Number(text.substr(0, dot), 0, 0x0F, major, 16) || !Number(text.substr(dot + 1), 0, 0xFF, minor, 16)) return false;
    version = uint16_t(major << 8 | minor);
    return true;
}

// Returns nullopt when the option was applied, otherwise the reason it was not. The value is read
// from the caller's stream, which then stands at the next key.
std::optional<std::string> StationOption(StationSpec& st, const std::string& key, std::istringstream& in) {
    // These keys and "redundant" take no value and must return before the read below, which would
    // otherwise swallow the next key.
    if (key == "qel" || key == "zun") {
        st.zun = key == "zun";
        return std::nullopt;
    }
    if (key == "redundant") {
        st.redundant = true;
        return std::nullopt;
    }
    std::string value;
    if (!(in >> value)) return "\"" + key + "\" needs a value";
    long n = 0;
    if (key == "firmware") {
        if (!Firmware(value, st.firmware)) return "bad firmware version \"" + value + "\"";
    } else if (key == "variant" && Number(value, 1, 99, n)) {
        st.variant = int(n);
    } else if (key == "busy" && Number(value, 0, 1000, n)) {
        st.busyReads = int(n);
    } else if (key == "restart" && Number(value, 0, 1000, n)) {
        st.restartReads = int(n);
    } else if (key == "reconcile" && Number(value, 0, 1000, n)) {
        st.reconcileReads = int(n);
    } else if (key == "tag" && value.size() <= 32) {
        st.tag = value;
    } else if (key == "ident" && Number(value, 0, 0xFFFF, n, 16)) {
        st.ident = uint16_t(n);
    } else {
        // Reached by an unknown key as well as by a value out of range, because each branch above
        // tests both together.
        return "bad value for \"" + key + "\": \"" + value + "\"";
    }
    return std::nullopt;
}

// Works like StationOption, but here every key takes a value.
std::optional<std::string> ModuleOption(ModuleSpec& m, const std::string& key, std::istringstream& in) {
    std::string value;
    long n = 0;
    if (!(in >> value)) return "\"" + key + "\" needs a value";
    if (key == "sections" && Number(value, 1, 64, n))
        m.sections = int(n);
    else if (key == "width" && Number(value, 1, 2, n))
        m.width = int(n);
    else
        return "bad module option \"" + key + " " + value + "\"";
    return std::nullopt;
}

// "address 26.10.000001": manufacturer, device type and device id in hexadecimal.
bool HartAddress(const std::string& text, HartSpec& h) {
    // Without a first dot the second search starts at npos and finds nothing; npos + 1 would wrap
    // round to 0. In "26.10.000001" the dots are at 2 and 5, which gives 0x26, 0x10 and 0x000001.
    // The HartSpec is changed only once all three parts are valid.
    const size_t dot1 = text.find('.'), dot2 = text.find('.', dot1 == std::string::npos ? dot1 : dot1 + 1);
    long mfr = 0, type = 0, id = 0;
    if (dot1 == std::string::npos || dot2 == std::string::npos || !Number(text.substr(0, dot1), 0, 0x3F, mfr, 16) ||
        !Number(text.substr(dot1 + 1, dot2 - dot1 - 1), 0, 0xFF, type, 16) ||
        !Number(text.substr(dot2 + 1), 0, 0xFFFFFF, id, 16))
        return false;
    h.manufacturer = uint8_t(mfr);
    h.deviceType = uint8_t(type);
    h.deviceId = uint32_t(id);
    return true;
}

std::optional<std::string> HartOption(HartSpec& h, const std::string& key, std::istringstream& in) {
    std::string value;
    long n = 0;
    if (!(in >> value)) return "\"" + key + "\" needs a value";
    // A malformed address falls through to the general error at the end, since no later branch
    // takes this key.
    if (key == "address" && HartAddress(value, h))
        return std::nullopt;
    if (key == "busy" && Number(value, 0, 1000, n))
        h.busyReads = int(n);
    else if (key == "fail" && Number(value, 0, 1000, n))
        h.failedReads = int(n);
    else
        return "bad hart option \"" + key + " " + value + "\"";
    return std::nullopt;
}

}  // namespace

// A "module" or "hart" line belongs to the latest "station" line above it, so the order of lines
// matters. The first bad line ends the parse with nullopt and a message such as "3: unknown
// keyword ..."; error is left untouched on success.
std::optional<std::vector<StationSpec>> ParseDescription(const std::string& text, std::string& error) {
    std::vector<StationSpec> stations;
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines are counted too, so the number in a message matches the line in the
    // text.
    for (int number = 1; std::getline(lines, line); ++number) {
        // A '#' starts a comment anywhere in the line, so a tag cannot contain one.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::string word, first;
        if (!(in >> word)) continue;
        auto fail = [&](const std::string& why) {
            error = std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        long a = 0, b = 0;
        if (word == "station") {
            if (!(in >> first) || !Number(first, 1, 120, a)) return fail("station address 1 to 120 expected");
            StationSpec st;
            st.address = uint8_t(a);
            // Each pass reads one key, and StationOption takes its value from the same stream. The
            // station is added only after all its options were accepted.
            while (in >> word)
                if (auto why = StationOption(st, word, in)) return fail(*why);
            stations.push_back(st);
        } else if (word == "module") {
            if (stations.empty()) return fail("\"module\" before the first \"station\"");
            std::string code;
            if (!(in >> first >> code) || !Number(first, 1, 48, a) || !Number(code, 1, 9999, b)) return fail("module slot 1 to 48 and type code expected");
            ModuleSpec m;
            m.slot = int(a);
            m.typeCode = uint16_t(b);
            while (in >> word)
                if (auto why = ModuleOption(m, word, in)) return fail(*why);
            stations.back().modules.push_back(m);
        } else if (word == "hart") {
            if (stations.empty()) return fail("\"hart\" before the first \"station\"");
            std::string channel, tag;
            // The tag is required and comes before the options. Slots count from 1, channels from
            // 0.
            if (!(in >> first >> channel >> tag) || !Number(first, 1, 48, a) || !Number(channel, 0, 3, b) || tag.size() > 8)
                return fail("hart slot 1 to 48, channel 0 to 3 and a tag of up to 8 characters expected");
            HartSpec h;
            h.slot = int(a);
            h.channel = int(b);
            h.tag = tag;
            while (in >> word)
                if (auto why = HartOption(h, word, in)) return fail(*why);
            stations.back().hart.push_back(h);
        } else {
            return fail("unknown keyword \"" + word + "\"");
        }
    }
    // Text with nothing but blank lines and comments is an error too, reported without a line
    // number.
    if (stations.empty()) {
        error = "no station";
        return std::nullopt;
    }
    return stations;
}

}  // namespace stationsim
