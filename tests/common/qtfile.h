#pragma once
// Whole files for the window tests, through QFile.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace gw::test {

// Writes bytes to path, failing the calling test when the file cannot be opened.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The file's bytes, empty when it cannot be read.
inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace gw::test
