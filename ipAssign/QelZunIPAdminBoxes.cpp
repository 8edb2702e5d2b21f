// The address boxes and the grid selection of the IP assignment control: a device row selected
// fills the current and new boxes from the device's setup record; each kind of box limits what is
// typed and switches its Assign button; the "IP not set" icons follow the rows on screen.
#include <algorithm>
#include <cctype>

#include "ipAssign/ErrorTrap.h"
#include "ipAssign/GolbalFunctions.h"
#include "ipAssign/QelZunIPAdmin.h"
#include "platform/ui/EditCtrl.h"

namespace ipassign {
namespace {

// The box's text read as an integer; anything else is a conversion error.
long BoxNumber(const std::string& text) {
    // The sign is split off first, so "-5" gives -5, while an empty text and a lone "-" both leave
    // no digits and end in the throw below.
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = text.substr(negative ? 1 : 0);
    // Nine digits at most keep the value at or below 999999999, so std::stol cannot overflow even
    // where long has 32 bits.
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw IpAdminError("\"" + text + "\" is not a number");
    const long value = std::stol(digits);
    return negative ? -value : value;
}

// The dotted text cut at its first three dots into four parts.
std::vector<std::string> Octets(const std::string& dotted) {
    std::vector<std::string> parts;
    size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        const size_t dot = dotted.find('.', at);
        if (dot == std::string::npos) break;
        parts.push_back(dotted.substr(at, dot - at));
        at = dot + 1;
    }
    // The last part takes everything after the third dot, further dots included: "1.2.3.4.5" ends
    // with "4.5".
    parts.push_back(dotted.substr(at));
    // Pads a short address with empty parts, so callers can index 0 to 3 without a check: "10.1"
    // gives "10", "1", "", "".
    parts.resize(4);
    return parts;
}

}  // namespace

std::string QelZunIPAdmin::BoxText(int id) const {
    CString text;
    GetDlgItem(id)->GetWindowText(text);
    return text.Str();
}

void QelZunIPAdmin::SetBoxText(int id, const std::string& text) { GetDlgItem(id)->SetWindowText(text.c_str()); }

std::string MakeMACString(const std::string& bytes) {
    // Any length but six gives an empty text instead of a partial address.
    if (bytes.size() != 6) return "";
    std::string mac;
    for (size_t i = 0; i < 6; ++i) mac += (i ? ":" : "") + ByteToHex(static_cast<uint8_t>(bytes[i]));
    return mac;
}

void QelZunIPAdmin::ctrlGrid_Click(NMHDR*, LRESULT* result) {
    Trap("ctrlGrid_Click", [&] {
        const long row = m_ctrlGrid.GetMouseRow();
        // Row 0 is the heading row, since cmdFillGrid_Click writes its devices from row 1 on; a
        // click there leaves the selection and the boxes as they are.
        if (row >= 1) SelectRowAndFillGrid(SHORT(row));
    });
    if (result) *result = 0;
}

// Reached by a click and by cmdFillGrid_Click, which selects the first device after filling the
// grid. It takes the address from column 2, looks up the record that SearchDevices stored under
// it, and fills the boxes from both. m_lSelectedIP stays nonzero only for a row with a usable
// record and a nonzero address.
void QelZunIPAdmin::SelectRowAndFillGrid(SHORT row) {
    static constexpr char P[] = "ctrlGrid_Click";
    Trap("SelectRowAndFillGrid", [&] {
        // 2. The row highlighted from column 1 to the last column.
        m_ctrlGrid.SetHighLight(1);
        m_ctrlGrid.SetRow(row);
        m_ctrlGrid.SetCol(1);
        m_ctrlGrid.SetColSel(m_ctrlGrid.GetCols() - 1);
        m_ctrlGrid.Invalidate();
        const std::string address = m_ctrlGrid.GetTextMatrix(row, 2).Str();
        Trace(7, 111, P, "Selected Row: " + std::to_string(row));
        Trace(7, 111, P, "IP-Address: " + address);
        // 3. and 4. The device and its setup record: without one (or with a mask the record
        // cannot hold) the boxes are cleared and Assign stays off, so nothing can be sent.
        m_lSelectedIP = IPStringToLong(address);
        // The key is the signed decimal text of the address value, the same form Key() builds for
        // the collections; another form would find no record.
        const std::string key = std::to_string(m_lSelectedIP);
        Trace(7, 111, P, "Key IP-Address: " + key);
        const std::string* record = m_col && m_col->m_colConfigData.Has(key) ? &m_col->m_colConfigData.Item(key) : nullptr;
        // More than 19 bytes are required because the gateway is read up to index 19; the host bit
        // count is in byte 10. A missing or short record becomes -1 and takes the same branch as a
        // count above 32.
        const int hostBits = record && record->size() > 19 ? static_cast<uint8_t>((*record)[10]) : -1;
        if (hostBits < 0 || hostBits > 32) {
            Trace(2, 111, P, "No usable setup record for " + address + ": the boxes are cleared");
            m_lSelectedIP = 0;
            FillIP("");
            FillGW("");
            FillSubNetMask(-1);
            m_bAssignEnabled = false;
            GetDlgItem(IDC_CMDASSIGN)->EnableWindow(FALSE);
            return;
        }
        Trace(7, 111, P, "HostBits: " + std::to_string(hostBits));
        LONG gateway = 0;
        // Bytes 16 to 19 hold the gateway, highest byte first: C0 A8 01 01 becomes 0xC0A80101. The
        // shift is done unsigned and each byte is widened through uint8_t, so bytes from 0x80 up
        // do not spread their sign into the others.
        for (int b = 16; b < 20; ++b) gateway = LONG((uint32_t(gateway) << 8) | static_cast<uint8_t>((*record)[size_t(b)]));
        // 5. and 6.
        FillIP(address);
        FillGW(LongToIPString(gateway));
        FillSubNetMask(SHORT(hostBits));
        // Set after the boxes are filled, so that whatever OnAddressBoxChange did to the flag and
        // the button during the filling is overwritten. The flag holds what the boxes permit; the
        // button also depends on CommandsFree().
        m_bAssignEnabled = true;
        GetDlgItem(IDC_CMDASSIGN)->EnableWindow(CommandsFree());
    });
}

// Writes the same four octets to the current and the new boxes. Both groups need four consecutive
// control ids, counted up from the id passed in; an empty address empties all eight boxes.
void QelZunIPAdmin::FillPair(int current, int fresh, const std::string& dotted) {
    const std::vector<std::string> parts = dotted.empty() ? std::vector<std::string>(4) : Octets(dotted);
    for (int k = 0; k < 4; ++k) {
        SetBoxText(current + k, parts[size_t(k)]);
        SetBoxText(fresh + k, parts[size_t(k)]);
    }
}

void QelZunIPAdmin::FillIP(const std::string& dotted) { FillPair(IDC_TXTIP1, IDC_TXTNEWIP, dotted); }

void QelZunIPAdmin::FillGW(const std::string& dotted) { FillPair(IDC_TXTGW, IDC_TXTNEWGW, dotted); }

void QelZunIPAdmin::FillSubNetMask(SHORT hostBits) {
    // -1 stands for no mask and empties the boxes, whereas 0 host bits is a real mask,
    // 255.255.255.255.
    if (hostBits == -1) {
        for (int k = 0; k < 4; ++k) SetBoxText(IDC_TXTSNM + k, "");
    } else {
        // The mask's octets: 255 down to the octet where the host bits begin, then 0.
        const int h = std::clamp(int(hostBits), 0, 32);
        for (int k = 0; k < 4; ++k) {
            // Octet 3 holds the lowest eight host bits, octet 2 the next eight, and so on. With 10
            // host bits the octets have 0, 0, 2 and 8 of them, which gives 255.255.252.0.
            const int bits = std::clamp(h - 8 * (3 - k), 0, 8);  // host bits in octet k
            SetBoxText(IDC_TXTSNM + k, std::to_string(256 - (1 << bits)));
        }
    }
    // The new mask is read back from the current boxes, so this loop has to follow both branches
    // above.
    for (int k = 0; k < 4; ++k) SetBoxText(IDC_TXTNEWSNM + k, BoxText(IDC_TXTSNM + k));
}

void QelZunIPAdmin::OnAddressBoxChange(UINT id) {
    if (!m_bCreated) return;  // the template's texts, set while the surface is made
    // txtNewIP, txtNewSNM, txtNewGW (Assign) and txtNewIP2 (Assign by MAC).
    const bool byMac = id >= IDC_TXTNEWIP2_0;
    // The comparisons run from the highest id down and need the groups' ids to ascend in the order
    // txtNewIP, txtNewSNM, txtNewGW, txtNewIP2.
    const int first = byMac ? IDC_TXTNEWIP2_0 : id >= IDC_TXTNEWGW ? IDC_TXTNEWGW : id >= IDC_TXTNEWSNM ? IDC_TXTNEWSNM : IDC_TXTNEWIP;
    const bool isAddress = first == IDC_TXTNEWIP || first == IDC_TXTNEWIP2_0;
    static constexpr const char* kProcedures[] = {"txtNewIP_Change", "txtNewSNM_Change", "txtNewGW_Change"};
    // Dividing by 4 turns the group's first id into 0, 1 or 2, which holds only while these three
    // groups start four ids apart.
    const char* procedure = byMac ? "txtNewIP2_Change" : kProcedures[(first - IDC_TXTNEWIP) / 4];
    Trap(procedure, [&] {
        // A reference, so the assignments below change the member flag of the button this box
        // belongs to.
        bool& enabled = byMac ? m_bAssignByMACEnabled : m_bAssignEnabled;
        CWnd* button = GetDlgItem(byMac ? IDC_CMDASSIGNBYMAC : IDC_CMDASSIGN);
        const std::string text = BoxText(int(id));
        if (text.empty()) {
            enabled = false;
            button->EnableWindow(FALSE);
            return;
        }
        if (!enabled) {
            enabled = true;
            button->EnableWindow(CommandsFree());
        }
        // The first octet of an address goes up to 224, every other octet up to 255.
        const long limit = isAddress && int(id) == first ? 224 : 255;
        if (BoxNumber(text) > limit) {
            MessageBeep(0);
            // If this write raises another change, the limit itself passes the test above, so the
            // correction ends after one step.
            SetBoxText(int(id), std::to_string(limit));
        }
    });
}

// Turns an octet into one a mask can hold, ones followed by zeros, judged by its lowest set bit.
// This waits until the box is left, because a half-typed number such as the 25 of 255 would be
// altered too early.
void QelZunIPAdmin::txtNewSNM_LostFocus(UINT id) {
    Trap("txtNewSNM_LostFocus", [&] {
        const long number = BoxNumber(BoxText(int(id)));
        // 0 is already a valid mask octet and has no set bit to look for.
        if (number <= 0 || number > 255) return;
        int k = 0;
        while (k < 7 && !(number & (1L << k))) ++k;
        // 200 is 11001000 with its lowest set bit at k = 3, so it becomes 256 - 8 = 248; 192 has k
        // = 6 and 256 - 64 = 192, so it stays.
        if (number != 256 - (1L << k)) {
            MessageBeep(0);
            SetBoxText(int(id), std::to_string(256 - (1L << k)));
        }
    });
}

// Keeps only hex digits, in upper case, and switches Assign by MAC through the flag that the
// txtNewIP2 boxes also use.
void QelZunIPAdmin::txtMAC_Change(UINT id) {
    if (!m_bCreated) return;
    Trap("txtMAC_Change", [&] {
        auto* box = static_cast<CEdit*>(GetDlgItem(int(id)));
        int start = 0, end = 0;
        // The caret is read before the text is replaced, since the replacement can move it.
        box->GetSel(start, end);
        const std::string text = BoxText(int(id));
        std::string kept;
        for (const char c : text) {
            const char upper = char(std::toupper(static_cast<unsigned char>(c)));
            if ((upper >= '0' && upper <= '9') || (upper >= 'A' && upper <= 'F')) kept += upper;
        }
        // Written only when something changed; the filtered text filters to itself, so a change
        // raised by this write does not write again.
        if (kept != text) SetBoxText(int(id), kept);
        if (!kept.empty()) {
            if (!m_bAssignByMACEnabled) {
                m_bAssignByMACEnabled = true;
                GetDlgItem(IDC_CMDASSIGNBYMAC)->EnableWindow(CommandsFree());
            }
        } else {
            m_bAssignByMACEnabled = false;
            GetDlgItem(IDC_CMDASSIGNBYMAC)->EnableWindow(FALSE);
        }
        // Dropped characters can leave the old position past the end: "1g" with the caret at 2
        // becomes "1" with the caret at 1.
        const int caret = std::min(start, int(kept.size()));
        box->SetSel(caret, caret);
    });
}

// 0 to -1 selects the whole text, so typing replaces the old value.
void QelZunIPAdmin::OnBoxFocus(UINT id) { static_cast<CEdit*>(GetDlgItem(int(id)))->SetSel(0, -1); }

void QelZunIPAdmin::ctrlGrid_Scroll(NMHDR*, LRESULT* result) {
    static constexpr char P[] = "ctrlGrid_Scroll";
    Trace(8, 110, P, "Row: " + std::to_string(m_ctrlGrid.GetRow()) + "; Col: " + std::to_string(m_ctrlGrid.GetCol()));
    Trace(8, 110, P, "TopRow: " + std::to_string(m_ctrlGrid.GetTopRow()));
    Trace(8, 110, P, "MouseRow: " + std::to_string(m_ctrlGrid.GetMouseRow()) +
                         "; MouseCol: " + std::to_string(m_ctrlGrid.GetMouseCol()));
    ProcessScroll();
    if (result) *result = 0;
}

void QelZunIPAdmin::ProcessScroll() {
    Trap("ProcessScroll", [&] {
        // 0 means that no visible row has been found yet, which works because the rows counted
        // here start at 1.
        long first = 0;
        for (long i = 1; i < m_ctrlGrid.GetRows(); ++i) {
            if (!m_ctrlGrid.RowIsVisible(i)) continue;
            if (first == 0) first = i;
            const std::string address = m_ctrlGrid.GetTextMatrix(i, 2).Str();
            Trace(8, 110, "ProcessScroll", "IP-Address: " + address);
            // Eight icons exist, for the first visible row and the seven after it; rows further
            // down are only traced.
            if (i - first > 7 || !m_col) continue;
            const std::string key = std::to_string(IPStringToLong(address));
            // The icon needs an entry that is false, which SearchDevices stores when bytes 4 to 7
            // of the record are all zero. A row without an entry hides its icon.
            const bool notSet = m_col->m_colFixIP.Has(key) && !m_col->m_colFixIP.Item(key);
            // Icons go by position on screen, not by row number: with row 5 topmost, row 5 uses
            // icon 0 and row 12 icon 7.
            GetDlgItem(IDC_MYPICTURE0 + int(i - first))->ShowWindow(notSet ? SW_SHOW : SW_HIDE);
        }
    });
}

}  // namespace ipassign
