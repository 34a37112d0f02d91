#pragma once
// Internal to the layer: the Qt window of a form. It turns the window system's
// close requests and resizes into the form's events.

#include <QWidget>

namespace pel::ui {

class Form;

class FormWindow : public QWidget {
  Q_OBJECT
 public:
  FormWindow(Form& form, Qt::WindowFlags flags);
  // The form was unloaded: the window goes, without asking anything again.
  void release();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  Form* m_form;
  bool m_frameSeen = false;
};

}  // namespace pel::ui
