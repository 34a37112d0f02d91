// A plain Qt Widgets copy of the Open window's first frame (bench/first_frames.sh):
// the same widgets at the same places (193 x 373 pixels: the Ok and Cancel
// buttons, the file list filled as in the current folder, the folder list
// and the drive box), with nothing of the suite's layer, so that what Qt
// charges for these widgets is seen beside ours.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("plain open window");
  window.setFixedSize(193, 373);
  auto place = [](QWidget* w, int x, int y, int width, int height) { w->setGeometry(x, y, width, height); };
  auto* ok = new QPushButton("&Ok", &window);
  ok->setDefault(true);
  place(ok, 0, 0, 97, 41);
  place(new QPushButton("&Cancel", &window), 96, 0, 97, 41);
  const QDir here = QDir::current();
  auto* files = new QListWidget(&window);
  files->addItems(here.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
  place(files, 0, 40, 193, 145);
  auto* dirs = new QListWidget(&window);
  dirs->addItem("z:\\");
  for (const QString& part : here.absolutePath().split('/', Qt::SkipEmptyParts)) dirs->addItem(part);
  place(dirs, 0, 184, 193, 167);
  auto* drive = new QComboBox(&window);
  drive->addItem("z:");
  place(drive, 0, 352, 193, 21);
  files->setFocus();
  window.show();
  return app.exec();
}
