#pragma once
// A polyline shapefile of one record with the given points, and its table of one row of the
// given class, for the preview tests.

#include <shapefil.h>

#include <QString>
#include <QTest>

#include <vector>

namespace gw::test {

inline void writePolylineShapefile(const QString& shp, const std::vector<double>& xs,
                                   const std::vector<double>& ys, const char* cls) {
    SHPHandle h = SHPCreate(shp.toStdString().c_str(), SHPT_ARC);
    QVERIFY(h);
    SHPObject* o =
        SHPCreateSimpleObject(SHPT_ARC, static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr);
    QVERIFY(SHPWriteObject(h, -1, o) == 0);
    SHPDestroyObject(o);
    SHPClose(h);

    QString dbf = shp;
    dbf.replace(".shp", ".dbf");
    DBFHandle d = DBFCreate(dbf.toStdString().c_str());
    QVERIFY(d);
    DBFAddField(d, "ID", FTString, 8, 0);
    DBFAddField(d, "CLASS", FTString, 40, 0);
    DBFWriteStringAttribute(d, 0, 0, "1");
    DBFWriteStringAttribute(d, 0, 1, cls);
    DBFClose(d);
}

} // namespace gw::test
