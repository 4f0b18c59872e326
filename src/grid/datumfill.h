#pragma once
// Every tile's correction from the datum: the shift at the centre of each of the 100 tiles of
// the 55 regions, stored in the correction tables rounded as storedShift rounds it.

#include "common/host.h"
#include "grid/datum.h"
#include "grid/gridtables.h"

#include <string>

namespace gw {

struct FillResult {
    bool done = false;    // the tables hold the new values
    int gridTiles = 0;    // tiles shifted with the OSTN15 grid
    int helmertTiles = 0; // tiles shifted with the Helmert shift (within its area or beyond)
};

// The question asked before every tile is replaced.
std::string fillAllQuestion();

// The status text of a finished fill ("Every tile filled from the datum: 5363 by OSTN15, 137
// by Helmert").
std::string fillStatus(const FillResult& r);

// Computes the shift at the centre of every tile of regions 1..55 into a copy of the tables,
// with the busy pointer, the progress bar (once per region) and STOP (read after each region's
// yield). Only when every tile is done are latCorrections and lonCorrections replaced; STOP or a
// point PROJ cannot transform leaves the tables as they were and says so (status or message). Cells
// outside regions 1..55 and tiles 0..99 keep their values. The settings file is the caller's.
FillResult fillAllTiles(GridTables& grid, Datum& datum, Host& host);

} // namespace gw
