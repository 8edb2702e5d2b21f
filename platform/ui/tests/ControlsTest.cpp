// Controls made by class name, and the items of list boxes and combo boxes.

#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Internal.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace {

using uitest::UiTest;

// A top-level window that writes down the control notifications it gets.
class ParentWnd : public CWnd {
public:
    std::vector<UINT> codes;

    BOOL CreateHidden() { return CreateEx(0, nullptr, "parent", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (lParam != 0) codes.push_back(HIWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
};

class ControlsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(parent_.CreateHidden());
    }

    ParentWnd parent_;
};

struct ByClassName {
    const char* className;
    DWORD style;
    const char* text;
    const char* readBack;
};

// A control made with CWnd::Create and the class name keeps its text as its class does, whatever
// object handles its messages.
TEST_F(ControlsTest, ControlMadeByClassNameKeepsItsTextAsItsClassDoes) {
    const ByClassName cases[] = {
        {"STATIC", SS_LEFT, "&File", "&File"},
        {"BUTTON", BS_GROUPBOX, "Group", "Group"},
        {"BUTTON", BS_AUTOCHECKBOX, "Check", "Check"},
        {"EDIT", ES_MULTILINE, "one\ntwo", "one\r\ntwo"},
        {"EDIT", ES_AUTOHSCROLL, "line", "line"},
        {"COMBOBOX", CBS_DROPDOWN, "typed", "typed"},
        {"COMBOBOX", CBS_DROPDOWNLIST, "not an item", ""},
    };
    UINT id = 100;
    for (const ByClassName& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.text);
        CWnd control;
        ASSERT_TRUE(control.Create(c.className, nullptr, WS_VISIBLE | c.style, CRect(5, 5, 120, 30), &parent_, ++id));
        control.SetWindowText(c.text);
        CString text;
        control.GetWindowText(text);
        EXPECT_STREQ(text, c.readBack);
        EXPECT_EQ(parent_.GetDlgItem(int(id)), &control);
    }
}

TEST_F(ControlsTest, CheckBoxMadeByClassNameTakesAndAnswersItsState) {
    CWnd box;
    ASSERT_TRUE(box.Create("BUTTON", "Check", WS_VISIBLE | BS_AUTO3STATE, CRect(5, 5, 120, 30), &parent_, 7));
    EXPECT_EQ(box.SendMessage(BM_GETCHECK), BST_UNCHECKED);
    box.SendMessage(BM_SETCHECK, BST_INDETERMINATE);
    EXPECT_EQ(parent_.IsDlgButtonChecked(7), UINT(BST_INDETERMINATE));
}

// A multi-line check box wraps its text at its width; a plain one keeps it on one line.
TEST_F(ControlsTest, MultiLineCheckBoxWrapsItsText) {
    // The height of the rows that hold ink, and the height of one line of text.
    const auto inkHeight = [this](DWORD style, int id, int* lineHeight) {
        CWnd box;
        EXPECT_TRUE(box.Create("BUTTON", "Show analog online value in the list view (right)",
                               WS_VISIBLE | BS_AUTOCHECKBOX | style, CRect(5, 5, 125, 75), &parent_, UINT(id)));
        QWidget* widget = plat::FindWindowRec(box.m_hWnd)->widget;
        *lineHeight = widget->fontMetrics().height();
        const QImage image = widget->grab().toImage();
        const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
        int first = -1;
        int last = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) == background) continue;
                if (first < 0) first = y;
                last = y;
            }
        }
        return first < 0 ? 0 : last - first + 1;
    };
    int line = 0;
    EXPECT_GT(inkHeight(BS_MULTILINE, 8, &line), 2 * line) << "three lines or more";
    EXPECT_LE(inkHeight(0, 9, &line), line + 2);
}

// A group box's frame starts in the middle of its caption, which breaks the top line: the first
// row below the caption is free for the controls inside. Without a caption the line is whole.
TEST_F(ControlsTest, GroupBoxCaptionSitsOnTheFrameLine) {
    const auto grab = [this](const char* caption, int id, int* lineHeight) {
        CWnd box;
        EXPECT_TRUE(box.Create("BUTTON", caption, WS_VISIBLE | BS_GROUPBOX, CRect(5, 5, 205, 85), &parent_, UINT(id)));
        QWidget* widget = plat::FindWindowRec(box.m_hWnd)->widget;
        *lineHeight = widget->fontMetrics().height();
        return widget->grab().toImage();
    };
    // The rows where more than half the width holds ink (the frame's horizontal lines).
    const auto lineRows = [](const QImage& image) {
        const QRgb background = image.pixel(image.width() / 2, image.height() / 2);
        std::vector<int> rows;
        for (int y = 0; y < image.height(); ++y) {
            int ink = 0;
            for (int x = 0; x < image.width(); ++x) ink += image.pixel(x, y) != background;
            if (ink > image.width() / 2) rows.push_back(y);
        }
        return rows;
    };
    int line = 0;
    const QImage captioned = grab("Device Data", 20, &line);
    const std::vector<int> rows = lineRows(captioned);
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.front(), line / 2 + 1) << "the top line runs through the caption";
    EXPECT_GE(rows.front(), line / 2 - 1);
    EXPECT_GE(rows.back(), captioned.height() - 2) << "the bottom line";
    // The top line breaks under the caption's text: its left part holds the text's ink only.
    const QRgb background = captioned.pixel(captioned.width() / 2, captioned.height() / 2);
    int gap = 0;
    for (int x = line; x < 3 * line; ++x) gap += captioned.pixel(x, rows.front()) == background;
    EXPECT_GT(gap, 0);
    EXPECT_EQ(lineRows(grab("", 21, &line)).front(), rows.front()) << "the same frame without a caption";
}

// A person's action on a scroll bar reaches its parent as WM_VSCROLL with the code (and the
// thumb's position); the bar moves only where its owner puts it, within its range.
class ScrollParent : public ParentWnd {
public:
    std::vector<std::pair<UINT, int>> scrolls;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_VSCROLL) scrolls.emplace_back(LOWORD(wParam), short(HIWORD(wParam)));
        return ParentWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(ControlsTest, ScrollBarTellsItsParentAndMovesWhereItsOwnerPutsIt) {
    ScrollParent parent;
    ASSERT_TRUE(parent.CreateHidden());
    parent.ShowWindow(SW_SHOW);
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_VISIBLE | SBS_VERT, CRect(5, 5, 20, 150), &parent, 1878));
    bar.SetScrollRange(1, 10);
    EXPECT_EQ(bar.SetScrollPos(4), 1);
    EXPECT_EQ(bar.SetScrollPos(12), 4);  // clamped
    EXPECT_EQ(bar.GetScrollPos(), 10);
    int lo = 0, hi = 0;
    bar.GetScrollRange(&lo, &hi);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(1, 10));

    plat::DialogDriver driver(&parent);
    driver.Scroll(1878, SB_LINEDOWN);
    driver.Scroll(1878, SB_THUMBTRACK, 6);
    EXPECT_EQ(parent.scrolls, (std::vector<std::pair<UINT, int>>{
                                  {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_THUMBTRACK, 6}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(driver.Position(1878), 10);  // nobody moved it
    bar.ShowWindow(SW_HIDE);
    driver.Scroll(1878, SB_LINEUP);
    EXPECT_EQ(parent.scrolls.size(), 4u);  // a hidden bar does nothing
    parent.DestroyWindow();
}

// The spin button takes the control made just before it as its buddy, also when the object
// that handles its messages is a plain CWnd.
TEST_F(ControlsTest, AutoBuddySpinMadeByClassNameShowsItsPositionInTheBuddy) {
    CWnd edit;
    CWnd spin;
    ASSERT_TRUE(edit.Create("EDIT", nullptr, WS_VISIBLE, CRect(5, 5, 80, 25), &parent_, 10));
    ASSERT_TRUE(spin.Create("msctls_updown32", nullptr, WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT,
                            CRect(80, 5, 95, 25), &parent_, 11));
    CString text;
    edit.GetWindowText(text);
    EXPECT_STREQ(text, "0");
}

// Both controls answer the same to the same calls on their items.
template <class Box>
struct ItemCalls;

template <>
struct ItemCalls<CListBox> {
    static constexpr const char* kClass = "LISTBOX";
    static constexpr DWORD kSorted = LBS_SORT;
    static constexpr DWORD kUnsorted = LBS_NOTIFY;
    static CString Text(CListBox& b, int i) {
        CString s;
        b.GetText(i, s);
        return s;
    }
    static int TextInto(CListBox& b, int i, char* buffer) { return b.GetText(i, buffer); }
    static int TextLen(CListBox& b, int i) { return b.GetTextLen(i); }
};

template <>
struct ItemCalls<CComboBox> {
    static constexpr const char* kClass = "COMBOBOX";
    static constexpr DWORD kSorted = CBS_SORT | CBS_DROPDOWNLIST;
    static constexpr DWORD kUnsorted = CBS_DROPDOWNLIST;
    static CString Text(CComboBox& b, int i) {
        CString s;
        b.GetLBText(i, s);
        return s;
    }
    static int TextInto(CComboBox& b, int i, char* buffer) { return b.GetLBText(i, buffer); }
    static int TextLen(CComboBox& b, int i) { return b.GetLBTextLen(i); }
};

template <class Box>
class ItemListTest : public ControlsTest {};

using ItemBoxes = testing::Types<CListBox, CComboBox>;
TYPED_TEST_SUITE(ItemListTest, ItemBoxes);

TYPED_TEST(ItemListTest, SortedItemsAreFoundSelectedAndRemovedAlike) {
    using Calls = ItemCalls<TypeParam>;
    TypeParam box;
    ASSERT_TRUE(box.Create(WS_VISIBLE | Calls::kSorted, CRect(5, 5, 150, 120), &this->parent_, 20));

    EXPECT_EQ(box.AddString("beta"), 0);
    EXPECT_EQ(box.AddString("Alpha"), 0);  // case-insensitive order
    EXPECT_EQ(box.AddString("gamma"), 2);
    EXPECT_EQ(box.InsertString(-1, "delta"), 3);  // inserting keeps the place it is given
    EXPECT_EQ(box.InsertString(9, "far"), -1);
    ASSERT_EQ(box.GetCount(), 4);
    EXPECT_STREQ(Calls::Text(box, 0), "Alpha");
    EXPECT_STREQ(Calls::Text(box, 3), "delta");
    EXPECT_STREQ(Calls::Text(box, 4), "");

    EXPECT_EQ(box.FindString(-1, "G"), 2);
    EXPECT_EQ(box.FindString(2, ""), 3);  // after the start, wrapping round
    EXPECT_EQ(box.FindString(3, "al"), 0);
    EXPECT_EQ(box.FindStringExact(-1, "BETA"), 1);
    EXPECT_EQ(box.FindStringExact(-1, "bet"), -1);

    EXPECT_EQ(box.GetCurSel(), -1);
    EXPECT_EQ(box.SelectString(-1, "ga"), 2);
    EXPECT_EQ(box.GetCurSel(), 2);
    EXPECT_EQ(box.SetCurSel(7), -1);
    EXPECT_EQ(box.GetCurSel(), -1);

    EXPECT_EQ(box.SetItemData(1, 77), 0);
    EXPECT_EQ(box.GetItemData(1), DWORD_PTR(77));
    EXPECT_EQ(box.GetItemData(0), DWORD_PTR(0));
    EXPECT_EQ(box.SetItemData(4, 1), -1);
    EXPECT_EQ(box.GetItemData(4), DWORD_PTR(-1));

    char buffer[16] = "";
    EXPECT_EQ(Calls::TextInto(box, 0, buffer), 5);
    EXPECT_STREQ(buffer, "Alpha");
    EXPECT_EQ(Calls::TextInto(box, 4, buffer), -1);
    EXPECT_EQ(Calls::TextLen(box, 3), 5);
    EXPECT_EQ(Calls::TextLen(box, -1), -1);

    EXPECT_EQ(box.DeleteString(0), 3);
    EXPECT_STREQ(Calls::Text(box, 0), "beta");
    EXPECT_EQ(box.GetItemData(0), DWORD_PTR(77));
    EXPECT_EQ(box.DeleteString(3), -1);
    box.ResetContent();
    EXPECT_EQ(box.GetCount(), 0);
    EXPECT_EQ(box.FindString(-1, "b"), -1);

    EXPECT_TRUE(this->parent_.codes.empty()) << "changes by the program send no notifications";
}

TYPED_TEST(ItemListTest, UnsortedBoxAddsAtTheEnd) {
    TypeParam box;
    ASSERT_TRUE(box.Create(WS_VISIBLE | ItemCalls<TypeParam>::kUnsorted, CRect(5, 5, 150, 120), &this->parent_, 21));
    box.AddString("b");
    EXPECT_EQ(box.AddString("a"), 1);
    EXPECT_EQ(box.FindStringExact(-1, "a"), 1);
}

// The object of the class, over a window of another kind (an edit).
TYPED_TEST(ItemListTest, CallsOnAWindowOfAnotherKindAnswerTheError) {
    TypeParam box;
    ASSERT_TRUE(box.CWnd::Create("EDIT", nullptr, WS_VISIBLE, CRect(5, 5, 80, 25), &this->parent_, 22));
    EXPECT_EQ(box.GetCount(), -1);
    EXPECT_EQ(box.AddString("x"), -1);
    EXPECT_EQ(box.GetCurSel(), -1);
    EXPECT_EQ(box.SetCurSel(0), -1);
    EXPECT_EQ(box.FindString(-1, "x"), -1);
    EXPECT_EQ(box.GetItemData(0), DWORD_PTR(-1));
}

// A parent that sees the keys of its list box first (LBS_WANTKEYBOARDINPUT).
class KeyParent : public CWnd {
public:
    std::vector<std::pair<UINT, UINT>> keys;  // key, caret line
    int answer = -1;

protected:
    afx_msg int OnVKeyToItem(UINT key, CWnd*, UINT caret) {
        keys.emplace_back(key, caret);
        return answer;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(KeyParent, CWnd)
ON_WM_VKEYTOITEM()
END_MESSAGE_MAP()

TEST_F(ControlsTest, ListBoxHandsItsKeysToTheParentFirst) {
    KeyParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "keys", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0));
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_WANTKEYBOARDINPUT, CRect(0, 0, 180, 180), &parent, 77));
    for (const char* text : {"one", "two", "three"}) list.AddString(text);
    list.SetCurSel(0);
    plat::DialogDriver driver(&parent);
    driver.Key(77, VK_DOWN);  // -1: the list box moves on as usual
    EXPECT_EQ(list.GetCurSel(), 1);
    parent.answer = -2;  // the parent took the key
    driver.Key(77, VK_DOWN);
    EXPECT_EQ(list.GetCurSel(), 1);
    driver.Key(77, VK_DELETE);
    EXPECT_EQ(parent.keys, (std::vector<std::pair<UINT, UINT>>{{VK_DOWN, 0}, {VK_DOWN, 1}, {VK_DELETE, 1}}));
    list.DestroyWindow();
    parent.DestroyWindow();
}

}  // namespace
