#pragma once
// The IMG panel's drive, folder and file lists (Drive1, Dir1, File1) in their Linux form.

#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <QStringList>

namespace gw {

// Drive1: "/", the user's home folder and the mount points found under /media and /mnt.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);
    void refresh();
    // Select, without emitting driveChanged, the drive that holds the folder.
    void selectDriveOf(const QString& folder);
    QString drive() const { return currentText(); }
    static QStringList drives();
    // The longest drive of the list that holds the folder ("/" at least).
    static QString driveOf(const QString& folder, const QStringList& drives);

signals:
    void driveChanged(const QString& drive); // chosen by the user
};

// Dir1: a classic folder list. The ancestors of the current folder from the root down, the
// current folder, then its subfolders; double-click enters a folder.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);
    // Show a folder (emits pathChanged).
    void setPath(const QString& folder);
    QString path() const { return path_; }

signals:
    void pathChanged(const QString& folder);

private:
    void fill();
    QString path_;
};

// File1: the "*.img" files of one folder, by name.
class ImgFileList : public QListWidget {
    Q_OBJECT
public:
    explicit ImgFileList(QWidget* parent = nullptr);
    void setFolder(const QString& folder);
    QString folder() const { return folder_; }
    void refresh();
    // Full path of the entry at row (empty when there is none).
    QString filePath(int row) const;

    // Where a pop-up menu asked for from the keyboard opens: at the current entry (selected
    // first, so the menu acts on it), or at the list's top left corner when it is empty.
    QPoint keyboardMenuPos();

signals:
    // Any mouse button pressed over the list (the right button opens the pop-up menu).
    void mousePressed(Qt::MouseButton button, const QPoint& globalPos);
    // The context-menu key or Shift+F10 pressed in the list: the pop-up menu opens there.
    void menuRequested(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString folder_;
};

} // namespace gw
