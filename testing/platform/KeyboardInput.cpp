#include "testing/platform/KeyboardInput.h"

#include <QTest>
#include <QWindow>

#include <utility>

#include "platform/ui/Internal.h"

namespace plat {

bool TypeOnKeyboard(HWND window, UINT vk, BYTE modifiers) {
    WindowRec* rec = FindWindowRec(window);
    return TypeOnKeyboard(rec != nullptr ? rec->widget.data() : nullptr, vk, modifiers);
}

bool TypeOnKeyboard(QWidget* widget, UINT vk, BYTE modifiers) {
    QWindow* top = widget != nullptr ? widget->window()->windowHandle() : nullptr;
    if (top == nullptr) return false;
    Qt::Key key = Qt::Key_unknown;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) key = Qt::Key(vk);
    static const std::pair<UINT, Qt::Key> kKeys[] = {{VK_RETURN, Qt::Key_Return}, {VK_ESCAPE, Qt::Key_Escape},
                                                     {VK_SPACE, Qt::Key_Space},   {VK_TAB, Qt::Key_Tab},
                                                     {VK_NEXT, Qt::Key_PageDown}, {VK_PRIOR, Qt::Key_PageUp},
                                                     {VK_DELETE, Qt::Key_Delete}};
    for (const auto& [code, qtKey] : kKeys) {
        if (code == vk) key = qtKey;
    }
    if (key == Qt::Key_unknown) return false;
    Qt::KeyboardModifiers held;
    if (modifiers & FSHIFT) held |= Qt::ShiftModifier;
    if (modifiers & FCONTROL) held |= Qt::ControlModifier;
    if (modifiers & FALT) held |= Qt::AltModifier;
    QTest::keyClick(top, key, held);
    return true;
}

}  // namespace plat
