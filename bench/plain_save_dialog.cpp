// A plain Qt Widgets copy of the Save dialog's first frame (bench/first_frames.sh):
// the same widgets at the same places (452 x 272 pixels: the drive box, the
// folder line, the folder and file lists filled as in the current folder, the
// name box, the type box and the two buttons), with nothing of the suite's
// layer, so that what Qt charges for these widgets is seen beside ours.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("plain save dialog");
  window.setFixedSize(452, 272);
  auto place = [](QWidget* w, int x, int y, int width, int height) { w->setGeometry(x, y, width, height); };
  place(new QLabel("Save &in:", &window), 8, 11, 60, 17);
  auto* drive = new QComboBox(&window);
  drive->addItem("z:");
  place(drive, 72, 8, 192, 21);
  const QDir here = QDir::current();
  place(new QLabel(here.absolutePath(), &window), 8, 36, 436, 17);
  auto* dirs = new QListWidget(&window);
  dirs->addItem("z:\\");
  for (const QString& part : here.absolutePath().split('/', Qt::SkipEmptyParts)) dirs->addItem(part);
  place(dirs, 8, 56, 200, 148);
  auto* files = new QListWidget(&window);
  files->addItems(here.entryList({"*.txt"}, QDir::Files, QDir::Name | QDir::IgnoreCase));
  place(files, 216, 56, 228, 148);
  place(new QLabel("File &name:", &window), 8, 215, 84, 17);
  auto* name = new QLineEdit(&window);
  place(name, 96, 212, 252, 21);
  place(new QLabel("Save as &type:", &window), 8, 243, 84, 17);
  auto* type = new QComboBox(&window);
  type->addItems({"Text Files (*.txt)", "All Files (*.*)"});
  place(type, 96, 240, 252, 21);
  auto* save = new QPushButton("&Save", &window);
  save->setDefault(true);
  place(save, 356, 211, 88, 23);
  place(new QPushButton("Cancel", &window), 356, 239, 88, 23);
  name->setFocus();
  window.show();
  return app.exec();
}
