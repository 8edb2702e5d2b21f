// Every dialog the program opens shows its whole texts at the default font: each static text of
// every registered dialog template, measured in the dialog's font, fits the room its control
// gives it (on one line, or word-wrapped over the lines the control is high enough for).

#include <string>
#include <vector>

#include "testing/platform/DlgTestSupport.h"
#include "testing/platform/TextFit.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Wnd.h"

namespace {

// The text as shown: "&&" is an ampersand, a single '&' marks the mnemonic and is not drawn.
CString Shown(const char* text) {
    CString out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '&') {
            if (p[1] != '&') continue;
            ++p;
        }
        out += *p;
    }
    return out;
}

// The room a check box's or radio button's box takes before its text.
constexpr int kBoxWidth = 16;

class DialogTextsTest : public testing::Test {
protected:
    dlgtest::WindowScope scope;
};

TEST_F(DialogTextsTest, EveryStaticTextFitsItsControlAtTheDefaultFont) {
    const std::vector<const plat::DialogTemplate*> templates = plat::RegisteredDialogTemplates();
    ASSERT_GT(templates.size(), 30u);
    for (const plat::DialogTemplate* t : templates) {
        CDialog dlg;
        ASSERT_TRUE(dlg.CreateIndirect(*t, nullptr)) << t->id;
        {
            CClientDC dc(&dlg);
            CFont* old = dc.SelectObject(dlg.GetFont());
            TEXTMETRIC metrics{};
            dc.GetTextMetrics(&metrics);
            const int lineHeight = std::max(1, int(metrics.tmHeight));
            for (const plat::DialogControl& row : t->controls) {
                const bool box = row.kind == plat::Ctl::CheckBox || row.kind == plat::Ctl::RadioButton;
                if ((row.kind != plat::Ctl::Static && !box) || row.text == nullptr || *row.text == '\0') continue;
                CRect r(row.rect.x, row.rect.y, row.rect.x + row.rect.cx, row.rect.y + row.rect.cy);
                dlg.MapDialogRect(&r);
                if (box) r.left += kBoxWidth;
                const CString text = Shown(row.text);
                const int lines = std::max(1, r.Height() / lineHeight);
                EXPECT_LE(qz::testing::LinesNeeded(dc, text.GetString(), r.Width()), lines)
                    << "dialog " << t->id << " \"" << t->caption << "\": \"" << row.text << "\" needs "
                    << dc.GetTextExtent(text).cx << " pixels in a control " << r.Width() << " x " << r.Height()
                    << " (line height " << lineHeight << ")";
            }
            dc.SelectObject(old);
        }
        dlg.DestroyWindow();
    }
}

}  // namespace
