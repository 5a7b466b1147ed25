#pragma once
// Texts between the core (UTF-8 bytes, lines joined by line breaks) and Qt.

#include <QColor>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <string>

namespace kq::gui {

inline QString ToQt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQt(const QString& text) {
    return text.toUtf8().toStdString();
}

// The lines of a list text; a final line break adds no empty line.
inline QStringList ItemLines(const std::string& text) {
    QStringList lines = ToQt(text).split(QRegularExpression("\r\n|\r|\n"));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

// Colours reach scripts and files as 0x00BBGGRR.
inline QColor ColourOf(std::int32_t colour) {
    const auto value = static_cast<std::uint32_t>(colour);
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>(value >> 8 & 0xFF),
                  static_cast<int>(value >> 16 & 0xFF));
}

inline std::int32_t ColourValue(const QColor& colour) {
    return colour.red() | colour.green() << 8 | colour.blue() << 16;
}

} // namespace kq::gui
