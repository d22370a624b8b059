#pragma once
// The logo bitmap at a page's foot, drawn: the maker's name in white capitals
// on a dark band with a signal wave, filling the control's rectangle.
#include <QString>
#include <QWidget>

namespace gui {

class LogoWidget final : public QWidget {
public:
    LogoWidget(const QString& name, QWidget* parent);
    const QString& Name() const { return name; }
    // Its size in the page's font (the template's, converted).
    void SetNaturalSize(QSize size);
    QSize sizeHint() const override { return natural; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name;
    QSize natural;
};

}  // namespace gui
