// The yardstick of the start-up figure: the least a Qt Widgets program does for what
// `StationDtm --screenshot FILE` does. A main window of the same make (menu bar, tool bar, a tree
// beside a list with a header, status bar) shown maximised, painted, grabbed and written as PNG
// by Qt's own writer, then the end. Timed beside StationDtm, the ratio is what the program adds
// to Qt's own start; its figure is the floor of this machine for any Qt program.
//
//   qtFloor FILE

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qtFloor FILE\n");
        return 2;
    }
    QApplication app(argc, argv);
    QMainWindow window;
    for (const char* menu : {"&File", "&Connection", "Module &data", "&Options", "&?"}) window.menuBar()->addMenu(menu);
    QToolBar* bar = window.addToolBar("Main");
    for (const char* command : {"New", "Open", "Save", "Link", "Load", "Store"}) bar->addAction(command);
    auto* split = new QSplitter;
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"COM1"}));
    auto* list = new QTreeWidget;
    list->setHeaderLabels({"TAG-No.", "type", "SB-Addr.", "FB-Addr.", "bus type", "redundancy", "Watchdog time", "Firmware", "status"});
    split->addWidget(tree);
    split->addWidget(list);
    split->setSizes({200, 1000});
    window.setCentralWidget(split);
    window.statusBar()->showMessage("Power data:");
    window.showMaximized();
    int code = 1;
    QTimer::singleShot(0, [&] {
        QCoreApplication::processEvents();  // the maximised size arrives as an event
        code = window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
        app.quit();
    });
    app.exec();
    return code;
}
