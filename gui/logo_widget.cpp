/*
 * Draws the logo with QPainter, scaling the wave, corners and letters from the widget's height.
 * SetNaturalSize supplies the size that sizeHint reports to the layout.
 */
#include "gui/logo_widget.h"

#include <QPainter>
#include <QPainterPath>

namespace gui {

// The name is only painted, so assistive tools need it set as the accessible name.
LogoWidget::LogoWidget(const QString& name, QWidget* parent) : QWidget(parent), name(name) {
    setAccessibleName(name);
}

void LogoWidget::SetNaturalSize(QSize size) {
    natural = size;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Makes the layout ask sizeHint again; without it a changed size could go unnoticed.
    updateGeometry();
}

void LogoWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF band = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x0b, 0x2d, 0x4d));
    painter.drawRoundedRect(band, band.height() / 4, band.height() / 4);

    // A wave across the band's lower half, like a signal trace.
    QPainterPath wave;
    const qreal middle = band.top() + band.height() * 0.72;
    const qreal amplitude = band.height() * 0.12;
    wave.moveTo(band.left() + 2, middle);
    // Each pass draws a crest and a trough, together half the band's height wide: a height of 40
    // gives two arcs of 10 pixels.
    for (qreal x = band.left() + 2; x < band.right() - 2; x += band.height() / 2) {
        const qreal step = band.height() / 4;
        wave.quadTo(x + step / 2, middle - amplitude, x + step, middle);
        wave.quadTo(x + step * 1.5, middle + amplitude, x + step * 2, middle);
    }
    painter.setPen(QPen(QColor(0x2b, 0x89, 0xc6), std::max(1.0, band.height() / 10)));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(wave);

    QFont letters = font();
    letters.setBold(true);
    letters.setItalic(true);
    letters.setLetterSpacing(QFont::PercentageSpacing, 115);
    // The lower limit keeps the pixel size positive, which QFont requires.
    letters.setPixelSize(std::max(6, static_cast<int>(band.height() * 0.7)));
    painter.setFont(letters);
    painter.setPen(Qt::white);
    painter.drawText(band, Qt::AlignCenter, name);
}

}  // namespace gui
