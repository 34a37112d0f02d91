#include "ui/picture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QResource>
#include <QWidget>
#include <fstream>
#include <sstream>
#include <string>

#include "ui/form.h"
#include "ui/image.h"
#include "ui/list_pictures.h"

namespace pel::ui {
namespace {

// The image plugins this process has loaded, as its memory map shows them.
std::string imagePluginsLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  std::string out;
  while (std::getline(maps, line)) {
    if (line.find("/imageformats/") != std::string::npos) out += line.substr(line.rfind('/') + 1) + " ";
  }
  return out;
}

QApplication& app() {
  static int argc = 1;
  static char name[] = "picture_test";
  static char* argv[] = {name, nullptr};
  static QApplication a(argc, argv);
  return a;
}

// Every picture of the suite is read, by a window's icon, an image control and
// the lists alike, and no image plugin is loaded for any of them.
TEST(PictureTest, TheSuitesPicturesLoadNoImagePlugin) {
  app();
  struct Row {
    const char* file;
    int width;
    int height;
  };
  const Row rows[] = {{"splash.bmp", 0, 0},     {"pelhost.png", 32, 32},      {"floppy.png", 32, 32},
                      {"cdrom.png", 32, 32},    {"window.png", 32, 32},       {"folder_open.png", 16, 16},
                      {"folder_closed.png", 16, 16}, {"drive_floppy.png", 16, 16}, {"drive_hard.png", 16, 16},
                      {"pelhost_16.png", 16, 16},   {"cdrom_16.png", 16, 16}};
  for (const Row& r : rows) {
    const std::string path = std::string(PEL_SOURCE_DIR "/resources/") + r.file;
    const QImage image = readPicture(path);
    ASSERT_FALSE(image.isNull()) << r.file;
    EXPECT_EQ(pictureSize(path), image.size()) << r.file;
    if (r.width > 0) {
      EXPECT_EQ(image.size(), QSize(r.width, r.height)) << r.file;
    }
  }
  Form form("Form1");
  form.setIcon(PEL_SOURCE_DIR "/resources/pelhost.png");
  Image splash(form, "Image1");
  splash.setPicture(PEL_SOURCE_DIR "/resources/splash.bmp");
  splash.setBounds({0, 0, 1500, 1500});
  EXPECT_GT(splash.pictureWidth(), 0);
  form.show();
  // The editor's icon offers its small drawing beside the large one.
  const QList<QSize> sizes = form.window()->windowIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(32, 32)));
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
  EXPECT_EQ(imagePluginsLoaded(), "");
}

// Each picture of the programs' resources is taken from the pixels the build
// decoded beside it, and they are the very pixels Qt decodes from the file:
// the same size, the same alpha channel or none, the same colours.
TEST(PictureTest, TheBuildsPixelsAreThePicturesOwn) {
  app();
  (void)pictures::folder(pictures::Folder::Open);  // the lists' pictures are there once a list asks
  const char* pictures[] = {":/splash.bmp",      ":/pelhost.png",       ":/pelhost_16.png", ":/floppy.png",
                            ":/cdrom.png",       ":/cdrom_16.png",      ":/window.png",     ":/folder_open.png",
                            ":/folder_closed.png", ":/drive_floppy.png", ":/drive_hard.png"};
  for (const char* path : pictures) {
    EXPECT_TRUE(QResource(QString::fromLatin1(path) + ".pixels").isValid()) << path << " has no pixels";
    const QImage taken = readPicture(path);
    const QImage decoded = decodePicture(path);
    ASSERT_FALSE(decoded.isNull()) << path;
    EXPECT_EQ(taken.size(), decoded.size()) << path;
    EXPECT_EQ(pictureSize(path), decoded.size()) << path;
    EXPECT_EQ(taken.hasAlphaChannel(), decoded.hasAlphaChannel()) << path;
    EXPECT_TRUE(taken.convertToFormat(QImage::Format_ARGB32) == decoded.convertToFormat(QImage::Format_ARGB32)) << path;
  }
  EXPECT_EQ(imagePluginsLoaded(), "");
}

// A picture in a format Qt does not read itself gives nothing, rather than a
// plugin loaded to read it.
TEST(PictureTest, AnotherFormatGivesNothing) {
  app();
  const std::string ico = PEL_SOURCE_DIR "/resources/pelhost.ico";
  EXPECT_TRUE(readPicture(ico).isNull());
  EXPECT_TRUE(pictureSize(ico).isEmpty());
  EXPECT_TRUE(readPicture(PEL_SOURCE_DIR "/resources/pelhost").isNull());
  EXPECT_EQ(imagePluginsLoaded(), "");
}

}  // namespace
}  // namespace pel::ui
