/*
 * Three Qt lists for choosing a folder and one of its .img files. DriveList fills a combo box with
 * the root, the home folder and mount points under /media and /mnt, and maps a folder to the
 * longest entry that contains it. FolderList shows the chain of ancestors and the subfolders, each
 * item keeping its full path under kPathRole, and refills itself when an entry is double-clicked.
 * ImgFileList lists .img files and turns right presses, the menu key and Shift+F10 into signals
 * that carry a screen point for a pop-up menu. The classes share no state.
 */
#include "widgets/folderlist.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyle>

namespace gw {

namespace {
// Item text is indented and shows only the last name, so the full path is kept here.
constexpr int kPathRole = Qt::UserRole + 1;

// For example, "/home/u/../u/" becomes "/home/u". A relative folder is resolved against the
// current working folder.
QString cleanFolder(const QString& folder) {
    return QDir::cleanPath(QDir(folder).absolutePath());
}
} // namespace

// ---- DriveList ----

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    refresh();
    // activated is emitted only for the user's choice, so the setCurrentIndex calls in refresh and
    // selectDriveOf never emit driveChanged.
    connect(this, &QComboBox::activated, this,
            [this](int row) { emit driveChanged(itemText(row)); });
}

// The order is "/", then home unless it is "/", then the sorted mount points. A mount equal to
// home is left out. The prefixes end in "/", so "/mediax" does not match, while "/mnt" itself is
// accepted.
QStringList DriveList::drives() {
    QStringList list{QStringLiteral("/")};
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != QLatin1String("/") && QFileInfo(home).isDir())
        list << cleanFolder(home);
    QStringList mounts;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if ((root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/mnt/")) ||
             root == QLatin1String("/mnt")) &&
            QFileInfo(root).isDir())
            mounts << cleanFolder(root);
    }
    mounts.sort();
    for (const QString& m : mounts)
        if (!list.contains(m))
            list << m;
    return list;
}

// For folder "/media/u/usb/maps" and entries {"/", "/home/u", "/media/u/usb"}, the result is
// "/media/u/usb". Testing d + "/" keeps "/media/u/usb2" from counting as inside "/media/u/usb".
// Because best starts at "/", that is the result when nothing else holds the folder.
QString DriveList::driveOf(const QString& folder, const QStringList& drives) {
    const QString path = cleanFolder(folder);
    QString best = QStringLiteral("/");
    for (const QString& d : drives) {
        const bool holds =
            path == d || d == QLatin1String("/") || path.startsWith(d + QLatin1Char('/'));
        if (holds && d.size() > best.size())
            best = d;
    }
    return best;
}

// The previous choice is kept when it is still listed; otherwise row 0, "/", is chosen. The
// blocker silences the combo box's change signals while it is rebuilt.
void DriveList::refresh() {
    const QString current = currentText();
    const QSignalBlocker block(this);
    clear();
    addItems(drives());
    const int row = findText(current);
    setCurrentIndex(row >= 0 ? row : 0);
}

void DriveList::selectDriveOf(const QString& folder) {
    const QSignalBlocker block(this);
    QStringList list;
    for (int i = 0; i < count(); ++i)
        list << itemText(i);
    // The list is taken from the entries shown rather than from drives(), so the match is always
    // one of them. If no row matches, the selection is left unchanged.
    const int row = findText(driveOf(folder, list));
    if (row >= 0)
        setCurrentIndex(row);
}

// ---- FolderList ----

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item)
            setPath(item->data(kPathRole).toString());
    });
}

// pathChanged is emitted after the list is rebuilt, even when the folder is the same.
void FolderList::setPath(const QString& folder) {
    path_ = cleanFolder(folder);
    fill();
    emit pathChanged(path_);
}

void FolderList::fill() {
    clear();
    const QIcon open = QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon);

    // The root, every ancestor, then the folder itself, each one step further in.
    QStringList chain;
    // Prepending puts the root first. For example, "/home/u/maps" gives "/", "/home", "/home/u",
    // "/home/u/maps". The loop stops at the root or when cdUp fails.
    for (QDir d(path_);;) {
        chain.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp())
            break;
    }
    int depth = 0;
    for (const QString& folder : chain) {
        // The root has no last name, so it shows its full path. Each level is indented two more
        // spaces.
        const QString name = depth == 0 ? folder : QFileInfo(folder).fileName();
        auto* item = new QListWidgetItem(open, QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(kPathRole, folder);
        ++depth;
    }
    // The folder itself is the last chain entry, so it is made current before the subfolders are
    // added.
    setCurrentRow(count() - 1);

    const QDir dir(path_);
    // Subfolders get indent 2 × depth, where depth now equals the chain length, one step deeper
    // than the folder. Hidden folders are not listed because QDir::Hidden is not given.
    const QStringList subfolders =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& sub : subfolders) {
        auto* item = new QListWidgetItem(closed, QString(depth * 2, QLatin1Char(' ')) + sub, this);
        item->setData(kPathRole, dir.absoluteFilePath(sub));
    }
}

// ---- ImgFileList ----

ImgFileList::ImgFileList(QWidget* parent) : QListWidget(parent) {}

// The folder is stored as given, without cleanFolder.
void ImgFileList::setFolder(const QString& folder) {
    folder_ = folder;
    refresh();
}

void ImgFileList::refresh() {
    clear();
    // QDir of an empty string is the current folder, so an empty folder shows an empty list
    // instead.
    if (folder_.isEmpty())
        return;
    const QDir dir(folder_);
    addItems(dir.entryList({QStringLiteral("*.img")}, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

// An out-of-range row gets no item and yields an empty string. Item text is the bare file name, so
// joining it with folder_ gives the full path.
QString ImgFileList::filePath(int row) const {
    const QListWidgetItem* it = item(row);
    if (!it)
        return {};
    return QDir(folder_).absoluteFilePath(it->text());
}

// Scrolling first makes the item's rectangle visible. The menu then opens at the entry's
// bottom-left corner in screen coordinates.
QPoint ImgFileList::keyboardMenuPos() {
    QListWidgetItem* current = currentItem();
    if (!current)
        return viewport()->mapToGlobal(QPoint(0, 0));
    if (!current->isSelected())
        setCurrentItem(current); // the entry the menu acts on is the one it opens at
    scrollToItem(current);
    return viewport()->mapToGlobal(visualItemRect(current).bottomLeft());
}

void ImgFileList::keyPressEvent(QKeyEvent* event) {
    // Only the exact modifier sets match, so Ctrl+Shift+F10, for example, goes to the default
    // handling.
    const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (menuKey || shiftF10) {
        event->accept();
        // Returning here keeps QListWidget from handling the key as well.
        emit menuRequested(keyboardMenuPos());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void ImgFileList::contextMenuEvent(QContextMenuEvent* event) {
    // The right button opens the menu on its press (mousePressed); a menu asked for otherwise
    // (a context-menu key the platform turns into this event) opens at the current entry.
    if (event->reason() != QContextMenuEvent::Mouse)
        emit menuRequested(keyboardMenuPos());
    // The event is accepted for mouse requests too, so it does not go on to the parent widget.
    event->accept();
}

void ImgFileList::mousePressEvent(QMouseEvent* event) {
    // Like a classic list box, the right button does not change the selection.
    if (event->button() != Qt::RightButton)
        QListWidget::mousePressEvent(event);
    // The signal is sent for every button. For buttons other than the right one, the list has
    // already updated its selection by the time listeners run.
    emit mousePressed(event->button(), event->globalPosition().toPoint());
}

} // namespace gw
