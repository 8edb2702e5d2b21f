// Text and fonts between the layer and Qt: UTF-8 conversion, mnemonics, the dialog font and the
// dialog base units.

#include <QFontMetrics>

#include <algorithm>

#include "platform/gdi/QPainterBackend.h"
#include "platform/ui/Internal.h"

namespace plat {

// Stateless helpers that carry text between UTF-8 and QString, null giving an empty string, and
// measure a dialog's font: BaseUnitsOfFont takes the width from AverageCharWidth and the height
// from QFontMetrics.
QString ToQ(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

CString FromQ(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return CString(utf8.constData(), int(utf8.size()));
}

QString StripMnemonic(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            // A doubled ampersand yields one; a single one is dropped, even at the end: "A&&B &C&"
            // gives "A&B C".
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

QFont DialogFont(const char* face, int points) {
    QFont font(ToQ(MapFontFamily(face ? face : "MS Sans Serif").c_str()));
    // QFont accepts only sizes above zero, so others become 8.
    font.setPointSize(points > 0 ? points : 8);
    return font;
}

int AverageCharWidth(const QFont& font) {
    const QFontMetrics m(font);
    const int w = m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // 52 letters over 26 is twice the average, so adding 1 before halving rounds: 340 gives 13,
    // then 7. The result is at least 1.
    return std::max(1, (w / 26 + 1) / 2);
}

DialogBaseUnits BaseUnitsOfFont(const QFont& font) {
    DialogBaseUnits units;
    units.cx = AverageCharWidth(font);
    units.cy = QFontMetrics(font).height();
    return units;
}

}  // namespace plat
