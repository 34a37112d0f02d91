#pragma once
// Internal to the layer: the Qt window of a form. It turns the window system's
// close requests and resizes into the form's events.

#include <QColor>
#include <QWidget>

namespace pel::ui {

class Form;

class FormWindow : public QWidget {
  Q_OBJECT
 public:
  FormWindow(Form& form, Qt::WindowFlags flags);
  // The form was unloaded: the window goes, without asking anything again.
  void release();
  // Paints the window's background in this colour itself (its palette left
  // as it is).
  void setBackground(const QColor& colour);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  Form* m_form;
  bool m_frameSeen = false;
  QColor m_background;
};

}  // namespace pel::ui
