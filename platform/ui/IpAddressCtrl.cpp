/*
 * Builds the IP address control from four line edits separated by dot labels, and the
 * CIPAddressCtrl members over it. Typing runs through Edited, Advance and Finish, which clamp a
 * field, tell the parent and move the focus; program changes run through SetValue, which stays
 * silent. Both paths share the noticed array, the values the parent is taken to know, so a later
 * loss of focus reports only what the user changed. A blank field counts as -1 throughout. Parent
 * handlers may destroy the control, so the window handle is taken first and checked after each
 * notice before members are touched again.
 */
#include "platform/ui/IpAddressCtrl.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

#include <algorithm>
#include <array>

#include "platform/ui/Dialog.h"
#include "platform/ui/Internal.h"

namespace plat {
namespace {

constexpr int kFields = 4;

// Up to three digits.
class FieldValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Empty text and numbers such as 999 pass here. The range is applied only in Finish, because a
    // number still being typed may be below the lower bound.
    State validate(QString& input, int&) const override {
        if (input.size() > 3) return Invalid;
        for (QChar c : input) {
            if (!c.isDigit()) return Invalid;
        }
        return Acceptable;
    }
};

class IpWidget;

class FieldEdit : public QLineEdit {
public:
    FieldEdit(IpWidget& owner, int field, QWidget* parent) : QLineEdit(parent), owner_(owner), field_(field) {}

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    IpWidget& owner_;
    int field_;
};

class IpWidget : public QFrame {
public:
    IpWidget(DWORD style, QWidget* parent) : QFrame(parent) {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        setBackgroundRole(QPalette::Base);
        setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(2, 0, 2, 0);
        layout->setSpacing(0);
        for (int i = 0; i < kFields; ++i) {
            if (i > 0) layout->addWidget(new QLabel(QStringLiteral("."), this));
            auto* f = new FieldEdit(*this, i, this);
            f->setFrame(false);
            f->setAlignment(Qt::AlignCenter);
            f->setValidator(new FieldValidator(f));
            f->setFocusPolicy(ControlFocusPolicy(style));
            // Qt sends textEdited for typing and for insert(), but not for setText(), so values
            // the program shows do not come back through Edited.
            QObject::connect(f, &QLineEdit::textEdited, f, [this, i] { Edited(i); });
            layout->addWidget(f, 1);
            fields_[size_t(i)] = f;
        }
        setFocusProxy(fields_[0]);
    }

    // The fields go first, while a field losing the focus can still reach the control.
    ~IpWidget() override {
        // The proxy is one of the fields about to go. Left to the QWidget base, the fields would
        // be deleted only after this class's arrays are gone.
        setFocusProxy(nullptr);
        for (FieldEdit*& f : fields_) {
            delete f;
            f = nullptr;
        }
    }

    QLineEdit& Field(int i) { return *fields_[size_t(i)]; }
    // Leading zeros drop out: "007" reads as 7.
    int Value(int i) const {
        const QString t = fields_[size_t(i)]->text();
        return t.isEmpty() ? -1 : t.toInt();
    }

    // Shows a value in a field, clamped into its range, without notifications.
    void ShowValue(int i, int value) {
        // A negative value means blank and must skip the clamp, which would turn it into the lower
        // bound.
        if (value >= 0) value = std::clamp(value, lower[size_t(i)], upper[size_t(i)]);
        NotifyLock lock(HwndOf(this));
        const QSignalBlocker block(fields_[size_t(i)]);
        fields_[size_t(i)]->setText(value < 0 ? QString() : QString::number(value));
    }

    // The program sets a field: nothing to tell the parent about later either.
    void SetValue(int i, int value) {
        ShowValue(i, value);
        // Reads back what the field really shows after clamping, so the next Finish finds no
        // difference and sends nothing.
        noticed[size_t(i)] = Value(i);
    }

    // The user typed into a field.
    void Edited(int i) {
        const HWND h = HwndOf(this);
        NotifyParent(h, EN_CHANGE);
        if (IsWindow(h) && fields_[size_t(i)]->text().size() == 3) Advance(i);
    }

    // The user is done with a field and goes on to the next.
    void Advance(int i) {
        const HWND h = HwndOf(this);
        Finish(i);
        if (IsWindow(h) && i + 1 < kFields && fields_[size_t(i)]->hasFocus()) {
            fields_[size_t(i + 1)]->setFocus();
            fields_[size_t(i + 1)]->selectAll();
        }
    }

    // Clamps the field and tells the parent when its value changed since the last notice.
    void Finish(int i) {
        const HWND h = HwndOf(this);
        int value = Value(i);
        if (value >= 0 && (value < lower[size_t(i)] || value > upper[size_t(i)])) {
            MessageBeep(MB_ICONHAND);
            ShowValue(i, value);
            value = Value(i);
        }
        if (value == noticed[size_t(i)]) return;
        // Recorded before the parent is told: if its handler takes the focus away, the nested
        // Finish must not report the same value again.
        noticed[size_t(i)] = value;
        NMIPADDRESS nm;
        nm.hdr.code = IPN_FIELDCHANGED;
        nm.iField = i;
        nm.iValue = value;
        NotifyParent(h, nm.hdr);
        // Only a changed iValue is shown, so an address the parent set itself during the notice is
        // not overwritten.
        if (IsWindow(h) && nm.iValue != value) SetValue(i, nm.iValue);  // the parent's value
    }

    // Each lower bound must not exceed its upper bound, as std::clamp requires; SetFieldRange
    // sorts the two.
    std::array<int, kFields> lower{0, 0, 0, 0};
    std::array<int, kFields> upper{255, 255, 255, 255};
    std::array<int, kFields> noticed{-1, -1, -1, -1};

private:
    std::array<FieldEdit*, kFields> fields_{};
};

void FieldEdit::keyPressEvent(QKeyEvent* e) {
    // The dot never becomes text. In an empty field it does nothing, so a dot typed just after the
    // third digit moved the focus does not skip a field.
    if (e->text() == QLatin1String(".")) {
        if (!text().isEmpty()) owner_.Advance(field_);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void FieldEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    owner_.Finish(field_);
}

IpWidget* IpOf(HWND h) { return WidgetAs<IpWidget>(h); }

QWidget* CreateIp(const CREATESTRUCT& cs, QWidget* parent) { return new IpWidget(DWORD(cs.style), parent); }

bool IpText(const WindowRec& rec, CString& out) {
    auto* w = WidgetAs<IpWidget>(&rec);
    if (w == nullptr) return false;
    QStringList parts;
    // Blank fields keep their dots: 192, blank, blank, 1 gives "192...1".
    for (int i = 0; i < kFields; ++i) parts << w->Field(i).text();
    out = FromQ(parts.join(QLatin1Char('.')));
    return true;
}

// "a.b.c.d"; missing or empty parts leave their fields blank.
bool SetIpText(WindowRec& rec, const QString& text) {
    auto* w = WidgetAs<IpWidget>(&rec);
    if (w == nullptr) return false;
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < kFields; ++i) {
        bool ok = false;
        // "10.0..300" gives 10, 0, blank and 255. Parts after the fourth are ignored, and SetValue
        // then clamps into the field's own range.
        const int v = i < parts.size() ? parts[i].trimmed().toInt(&ok) : -1;
        w->SetValue(i, ok ? std::clamp(v, 0, 255) : -1);
    }
    return true;
}

const ControlClassRegistration kIpAddressClasses{
    {.kind = WindowKind::IpAddress,
     .className = "SysIPAddress32",
     .create = CreateIp,
     .newWrapper = []() -> CWnd* { return new CIPAddressCtrl; },
     .text = IpText,
     .setText = SetIpText,
     .setFocusCode = EN_SETFOCUS,
     .killFocusCode = EN_KILLFOCUS},
};

}  // namespace

// Enters an address as a user would, with the notices typing sends, unlike SetIpText. Fields for
// which the text has no part stay as they are.
void IpTypeAddress(HWND ip, const char* text) {
    IpWidget* w = IpOf(ip);
    if (w == nullptr || !IsWindowEnabled(ip)) return;
    ::SetFocus(ip);
    const QStringList parts = ToQ(text ? text : "").split(QLatin1Char('.'));
    for (int i = 0; i < kFields && i < parts.size() && IsWindow(ip); ++i) {
        // What the field takes of the typed text: digits, at most three.
        QString typed;
        for (QChar c : parts[i]) {
            if (c.isDigit() && typed.size() < 3) typed += c;
        }
        QLineEdit& field = w->Field(i);
        if (typed == field.text()) continue;
        // With everything selected, insert replaces the old text, and an empty part blanks the
        // field.
        field.selectAll();
        field.insert(typed);  // the edit signal: EN_CHANGE, and the field's end at three digits
        // One or two digits do not end a field by themselves. After three digits this finds
        // nothing new to report.
        if (IsWindow(ip)) w->Finish(i);
    }
}

}  // namespace plat

using plat::IpOf;

IMPLEMENT_DYNAMIC(CIPAddressCtrl, CWnd)

BOOL CIPAddressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("SysIPAddress32", nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CIPAddressCtrl::IsBlank() const {
    plat::IpWidget* w = IpOf(m_hWnd);
    if (w == nullptr) return TRUE;
    for (int i = 0; i < plat::kFields; ++i) {
        if (w->Value(i) >= 0) return FALSE;
    }
    return TRUE;
}

void CIPAddressCtrl::ClearAddress() {
    if (plat::IpWidget* w = IpOf(m_hWnd)) {
        for (int i = 0; i < plat::kFields; ++i) w->SetValue(i, -1);
    }
}

int CIPAddressCtrl::GetAddress(BYTE& nField0, BYTE& nField1, BYTE& nField2, BYTE& nField3) const {
    DWORD address = 0;
    const int filled = GetAddress(address);
    nField0 = FIRST_IPADDRESS(address);
    nField1 = SECOND_IPADDRESS(address);
    nField2 = THIRD_IPADDRESS(address);
    nField3 = FOURTH_IPADDRESS(address);
    return filled;
}

int CIPAddressCtrl::GetAddress(DWORD& dwAddress) const {
    dwAddress = 0;
    plat::IpWidget* w = IpOf(m_hWnd);
    if (w == nullptr) return 0;
    int filled = 0;
    for (int i = 0; i < plat::kFields; ++i) {
        const int v = w->Value(i);
        if (v >= 0) ++filled;
        // The clamp turns a blank's -1 into 0, so only the count tells blank from zero: 192,
        // blank, 1, 5 gives 0xC0000105 and returns 3.
        dwAddress = (dwAddress << 8) | DWORD(std::clamp(v, 0, 255));
    }
    return filled;
}

void CIPAddressCtrl::SetAddress(DWORD dwAddress) {
    SetAddress(FIRST_IPADDRESS(dwAddress), SECOND_IPADDRESS(dwAddress), THIRD_IPADDRESS(dwAddress),
               FOURTH_IPADDRESS(dwAddress));
}

void CIPAddressCtrl::SetAddress(BYTE nField0, BYTE nField1, BYTE nField2, BYTE nField3) {
    plat::IpWidget* w = IpOf(m_hWnd);
    if (w == nullptr) return;
    const BYTE values[] = {nField0, nField1, nField2, nField3};
    for (int i = 0; i < plat::kFields; ++i) w->SetValue(i, values[i]);
}

// Any number from 4 up focuses the control without choosing a field.
void CIPAddressCtrl::SetFieldFocus(WORD nField) {
    plat::IpWidget* w = IpOf(m_hWnd);
    if (w == nullptr) return;
    ::SetFocus(m_hWnd);
    if (nField < plat::kFields) {
        w->Field(nField).setFocus();
        w->Field(nField).selectAll();
    }
}

void CIPAddressCtrl::SetFieldRange(int nField, BYTE nLower, BYTE nUpper) {
    plat::IpWidget* w = IpOf(m_hWnd);
    if (w == nullptr || nField < 0 || nField >= plat::kFields) return;
    w->lower[size_t(nField)] = std::min(nLower, nUpper);
    w->upper[size_t(nField)] = std::max(nLower, nUpper);
    const int v = w->Value(nField);
    // Set again only to be clamped: 200 under a new range of 1 to 100 becomes 100, with no notice.
    // A blank field stays blank.
    if (v >= 0) w->SetValue(nField, v);
}

void DDX_IPAddress(CDataExchange* pDX, int nIDC, DWORD& value) {
    // The cast relies on nIDC naming an IP address control, whose wrapper is a CIPAddressCtrl.
    auto* ip = static_cast<CIPAddressCtrl*>(CWnd::FromHandle(pDX->PrepareCtrl(nIDC)));
    if (pDX->m_bSaveAndValidate) {
        ip->GetAddress(value);
    } else {
        ip->SetAddress(value);
    }
}
