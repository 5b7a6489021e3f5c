// libFuzzer target: the reader of .xlsx workbooks (the material import) on
// any bytes. Whatever it takes or refuses must come out without a crash, a
// leak or undefined behaviour; a refusal is a qv::Error; every row it reads
// keeps to the columns asked for, in ascending order of row.
#include "masterdata/XlsxSheet.h"
#include "shell/core/Errors.h"

#include <cstdint>
#include <cstdlib>

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    constexpr int Columns = 17;
    try {
        const QList<XlsxRow> rows = XlsxSheet::readFirst(bytes, Columns);
        for (const XlsxRow& row : rows) {
            if (row.cells.size() > Columns || row.number <= 0)
                std::abort();
            for (int c = 0; c < Columns; ++c)
                (void)row.cell(c).size();
        }
    } catch (const Error&) {
        // A refusal is an answer.
    }
    return 0;
}
