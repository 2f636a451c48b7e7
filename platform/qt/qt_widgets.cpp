#include "platform/qt/qt_widgets.h"

#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace lp {

QPixmap PixmapOf(int pictureId) {
  const Picture* p = FindPicture(pictureId);
  if (!p) return {};
  QImage image(reinterpret_cast<const uchar*>(p->argb), p->width, p->height, p->width * 4,
               QImage::Format_ARGB32);
  return QPixmap::fromImage(image.copy());
}

void DialogWidget::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (onClose) onClose();
}

void DialogWidget::reject() {
  if (onClose) onClose();
}

PictureButton::PictureButton(QPixmap rest, QPixmap pressed, QWidget* parent)
    : QAbstractButton(parent), rest_(std::move(rest)), pressed_(std::move(pressed)) {}

void PictureButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPixmap& face = isDown() ? pressed_ : rest_;
  const QPixmap shown = isEnabled() ? face : QIcon(face).pixmap(face.size(), QIcon::Disabled);
  painter.drawPixmap(rect(), shown);
  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

}  // namespace lp
