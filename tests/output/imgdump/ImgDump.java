// Reads compiled Garmin maps back with mkgmap's own reader classes and prints their objects,
// one line each, in a stable text format for tests:
//
//   map NAME                      one per map (a gmapsupp.img holds several), in name order
//   level L bits B                one per zoom level, most detailed (0) first
//   point|line|polygon TYPE points N [area A] label "TEXT"
//
// TYPE is mkgmap's type in hex (0x2f00 for a point with subtype, 0x50 for a wood), N the number
// of coordinates, A a polygon's area in square degrees (shoelace formula over its coordinates,
// unsigned, %.4e). Objects appear in the order the map stores them.
//
// Usage: java -cp mkgmap.jar:DIR ImgDump MAP.img [MORE.img ...]
// Exit status 0 when every file was read, 1 otherwise (the reason on stderr).

import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.TreeSet;

import uk.me.parabola.imgfmt.app.Coord;
import uk.me.parabola.imgfmt.app.Label;
import uk.me.parabola.imgfmt.app.lbl.LBLFileReader;
import uk.me.parabola.imgfmt.app.net.NETFileReader;
import uk.me.parabola.imgfmt.app.trergn.MapObject;
import uk.me.parabola.imgfmt.app.trergn.Point;
import uk.me.parabola.imgfmt.app.trergn.Polygon;
import uk.me.parabola.imgfmt.app.trergn.Polyline;
import uk.me.parabola.imgfmt.app.trergn.RGNFileReader;
import uk.me.parabola.imgfmt.app.trergn.Subdivision;
import uk.me.parabola.imgfmt.app.trergn.TREFileReader;
import uk.me.parabola.imgfmt.app.trergn.Zoom;
import uk.me.parabola.imgfmt.fs.DirectoryEntry;
import uk.me.parabola.imgfmt.fs.FileSystem;
import uk.me.parabola.imgfmt.fs.ImgChannel;
import uk.me.parabola.imgfmt.sys.ImgFS;

public final class ImgDump {
    private ImgDump() {}

    public static void main(String[] args) {
        PrintStream out = new PrintStream(System.out, true, StandardCharsets.UTF_8);
        if (args.length == 0) {
            System.err.println("usage: ImgDump MAP.img [MORE.img ...]");
            System.exit(2);
        }
        int status = 0;
        for (String file : args) {
            try {
                dumpFile(file, out);
            } catch (Exception | AssertionError e) {
                System.err.println(file + ": cannot be read: " + e);
                status = 1;
            }
        }
        out.flush();
        System.exit(status);
    }

    private static void dumpFile(String file, PrintStream out) throws Exception {
        FileSystem fs = ImgFS.openFs(file);
        try {
            TreeSet<String> maps = new TreeSet<>();
            for (DirectoryEntry ent : fs.list())
                if ("TRE".equals(ent.getExt()))
                    maps.add(ent.getName());
            if (maps.isEmpty())
                throw new IllegalStateException("no map (TRE subfile) in it");
            for (String name : maps)
                dumpMap(fs, name, out);
        } finally {
            fs.close();
        }
    }

    private static void dumpMap(FileSystem fs, String name, PrintStream out) throws Exception {
        List<AutoCloseable> open = new ArrayList<>();
        try {
            ImgChannel treChan = fs.open(name + ".TRE", "r");
            open.add(treChan);
            TREFileReader tre = new TREFileReader(treChan);
            ImgChannel rgnChan = fs.open(name + ".RGN", "r");
            open.add(rgnChan);
            RGNFileReader rgn = new RGNFileReader(rgnChan);
            ImgChannel lblChan = fs.open(name + ".LBL", "r");
            open.add(lblChan);
            LBLFileReader lbl = new LBLFileReader(lblChan);
            rgn.setLblFile(lbl);
            NETFileReader net = null;
            try {
                ImgChannel netChan = fs.open(name + ".NET", "r");
                open.add(netChan);
                net = new NETFileReader(netChan);
                net.setLabels(lbl);
                net.setCities(lbl.getCities());
                net.setZips(lbl.getZips());
            } catch (java.io.FileNotFoundException e) {
                net = null; // a map without roads has no NET subfile
            }
            rgn.setNetFile(net);

            out.println("map " + name);
            Zoom[] levels = tre.getMapLevels();
            for (Zoom zoom : levels) {
                int level = zoom.getLevel();
                out.println("level " + level + " bits " + zoom.getResolution());
                Subdivision[] divs = tre.subdivForLevel(level);
                for (Subdivision div : divs)
                    for (Point p : rgn.pointsForSubdiv(div, false))
                        out.println("point " + hex(p) + " points 1 label " + quoted(p.getLabel()));
                for (Subdivision div : divs)
                    for (Polyline l : rgn.linesForSubdiv(div))
                        out.println("line " + hex(l) + " points " + l.getPoints().size()
                                + " label " + quoted(l.getLabel()));
                for (Subdivision div : divs)
                    for (Polygon s : rgn.shapesForSubdiv(div, false))
                        out.println("polygon " + hex(s) + " points " + s.getPoints().size()
                                + " area " + String.format(Locale.ROOT, "%.4e", area(s.getPoints()))
                                + " label " + quoted(s.getLabel()));
            }
        } finally {
            for (int i = open.size() - 1; i >= 0; --i)
                open.get(i).close();
        }
    }

    private static String hex(MapObject o) {
        return String.format(Locale.ROOT, "0x%02x", o.getType());
    }

    // The label as stored, in double quotes; a quote or backslash in it is escaped.
    private static String quoted(Label label) {
        String text = label == null || label.getText() == null ? "" : label.getText();
        StringBuilder b = new StringBuilder("\"");
        for (char c : text.toCharArray()) {
            if (c == '"' || c == '\\')
                b.append('\\');
            b.append(c);
        }
        return b.append('"').toString();
    }

    private static double area(List<Coord> pts) {
        double twice = 0;
        int n = pts.size();
        for (int i = 0; i < n; ++i) {
            Coord a = pts.get(i);
            Coord b = pts.get((i + 1) % n);
            twice += a.getLonDegrees() * b.getLatDegrees() - b.getLonDegrees() * a.getLatDegrees();
        }
        return Math.abs(twice) / 2;
    }
}
