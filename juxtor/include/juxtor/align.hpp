#pragma once
// Data.Align: the aligning interfaces, their implementations and the
// combinators: the same operations as juxtor/juxtor.hpp (a re-export of
// juxtor/internal.hpp), documented there: align, alignWith, nil, unalign,
// unalignWith, zip, zipWith, repeat, unzip, unzipWith, ialignWith, izipWith,
// irepeat, salign, padZip, padZipWith, lpadZip(With), rpadZip(With).

#include "juxtor/internal.hpp"
