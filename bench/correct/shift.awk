# The comparison for the correction pass: every "(lat,lon)" pair of the Data lines of a Polish
# file shifted by dlat and dlon and written with five decimals; every other line copied.
#     awk -v dlat=0.0002 -v dlon=-0.0014 -f shift.awk in.mp > out.mp
BEGIN { RS = "\r\n"; ORS = "\r\n" }
/^Data[0-9]=/ {
    out = substr($0, 1, 6)
    rest = substr($0, 7)
    while (match(rest, /\([^)]*\)/)) {
        split(substr(rest, RSTART + 1, RLENGTH - 2), a, ",")
        out = out substr(rest, 1, RSTART - 1) sprintf("(%.5f,%.5f)", a[1] + dlat, a[2] + dlon)
        rest = substr(rest, RSTART + RLENGTH)
    }
    print out rest
    next
}
{ print }
