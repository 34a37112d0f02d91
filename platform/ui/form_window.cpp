#include "ui/form_window.h"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "ui/form.h"

namespace pel::ui {

FormWindow::FormWindow(Form& form, Qt::WindowFlags flags) : QWidget(nullptr, flags), m_form(&form) {
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void FormWindow::release() {
  m_form = nullptr;
  hide();
  deleteLater();
}

void FormWindow::setBackground(const QColor& colour) {
  m_background = colour;
  update();
}

void FormWindow::paintEvent(QPaintEvent* e) {
  if (m_background.isValid()) QPainter(this).fillRect(e->rect(), m_background);
  QWidget::paintEvent(e);
}

void FormWindow::closeEvent(QCloseEvent* e) {
  if (!m_form) {
    e->accept();
    return;
  }
  // The form decides; an accepted request has already released this window.
  Form* form = m_form;
  e->ignore();
  form->handleCloseRequest();
}

void FormWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (m_form) m_form->handleResized();
}

void FormWindow::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  // A window manager tells the frame with the first move after mapping.
  if (m_form && !m_frameSeen && isVisible()) {
    m_frameSeen = true;
    m_form->handleFrameKnown();
  }
}

}  // namespace pel::ui
