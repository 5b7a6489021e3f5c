#pragma once

#include "shell/db/DatabaseSchema.h"
#include "shell/db/Dialect.h"
#include "shell/schema/ProgramViews.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QRegularExpression>
#include <QString>

namespace qv::test {

// The server workstation's start (a home that says so) over a company of this
// program's schema, on the engine under test; what it shows is recorded.
class ServerStartTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=0\nCurrentVersion=2.0.0.100\n"));
        CreateCompanySchema(db());
    }

    TestHome home;
    RecordingUserPrompt prompt;
};

// The statement that made one of the program's views at the creation
// script's first definition, placeholders filled in for the engine: a
// company's view at an older definition than the program's.
inline QString FirstViewDefinition(Engine engine, const QString& view)
{
    const auto dialect = Dialect::create(engine);
    for (const QString& piece : DatabaseSchema::splitStatements(DatabaseSchema::scriptFor(0)))
        for (const QString& s : DatabaseSchema::expand(piece, *dialect))
            if (s.contains(QRegularExpression(QStringLiteral("CREATE\\s+VIEW\\s+%1\\s").arg(view))))
                return s;
    return {};
}

// The SELECT of one of the program's views at its present definition,
// placeholders filled in for the engine.
inline QString ProgramViewSelect(Engine engine, const QString& view)
{
    const auto dialect = Dialect::create(engine);
    static const QRegularExpression head(QStringLiteral("^.*?CREATE\\s+VIEW\\s+\\w+\\s+AS\\s+"),
                                         QRegularExpression::DotMatchesEverythingOption);
    for (const ProgramView& v : ShippedViews(engine))
        if (v.name == view)
            for (const QString& piece : DatabaseSchema::splitStatements(v.sql))
                for (const QString& s : DatabaseSchema::expand(piece, *dialect)) {
                    const QRegularExpressionMatch m = head.match(s);
                    if (m.hasMatch())
                        return s.mid(m.capturedEnd());
                }
    return {};
}

} // namespace qv::test
