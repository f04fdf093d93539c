// The statement reader's own rules: which pieces begin a definition, and
// what an overflowing statement keeps.
#include "mibsift/statement_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "mibsift/mib_parser.h"
#include "mibsift/driver.h"
#include "testsupport/test_environment.h"

namespace mibsift {
namespace {

TEST(StatementReaderTest, DefinitionHeads) {
    const char* const heads[] = {
        "vtpStatus OBJECT IDENTIFIER",
        "vtpStatus  OBJECT   IDENTIFIER ::= { vtpMIBObjects 1 }",
        "vtpStatus OBJECT IDENTIFIER::= { x 1 }",
        "docsQos3Mib MODULE-IDENTITY",
        "a OBJECT-TYPE",
        "x-y2 OBJECT-IDENTITY",
        "linkDown NOTIFICATION-TYPE",
        "coldStart TRAP-TYPE",
        "ciscoGroup OBJECT-GROUP",
        "ciscoNotifications NOTIFICATION-GROUP",
        "ciscoCompliance MODULE-COMPLIANCE",
        "ciscoCapability AGENT-CAPABILITIES",
    };
    for (const char* head : heads) EXPECT_TRUE(IsDefinitionHead(head)) << head;
    const char* const others[] = {
        "SYNTAX OBJECT IDENTIFIER",          // a clause keyword, not a value name
        "VtpStatus OBJECT IDENTIFIER",       // an upper-case start names a type
        "vtpStatus OBJECT IDENTIFIER x",     // neither "::=" nor the end after it
        "vtpStatus OBJECT-TYPEX",
        "vtpStatus TEXTUAL-CONVENTION",
        "vtpStatus, OBJECT-TYPE",
        "vtpStatus",
        "vtpStatus OBJECT",
        "\"vtpStatus OBJECT-TYPE",
        "1abc OBJECT-TYPE",
        "OBJECTS { a OBJECT-TYPE }",
    };
    for (const char* other : others) EXPECT_FALSE(IsDefinitionHead(other)) << other;
}

// An overflowing statement keeps its first 100 characters and, when the
// text it drops held an odd number of quotes, one quote more.
TEST(StatementReaderTest, OverflowKeepsTheQuoteCountOdd) {
    struct Case {
        const char* what;
        std::string text;  // the statement before the overflowing piece
        std::string kept;  // what stays of it, before the piece
    } cases[] = {
        {"cut inside a quoted text", "T ::= TEXTUAL-CONVENTION DESCRIPTION \"" + std::string(200, 'd') + "\" SYNTAX",
         "T ::= TEXTUAL-CONVENTION DESCRIPTION \"" + std::string(62, 'd') + "\""},
        {"cut after a whole quoted text", "T ::= TEXTUAL-CONVENTION DESCRIPTION \"d\" SYNTAX " + std::string(200, 's'),
         "T ::= TEXTUAL-CONVENTION DESCRIPTION \"d\" SYNTAX " + std::string(52, 's')},
        {"cut before a quoted text", std::string(150, 'x') + " \"a\" \"b\"", std::string(100, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatementText statement;
        statement.Append(c.text.c_str());
        const std::string filler(400, 'f');
        while (statement.Length() + filler.size() <= 16381) statement.Append(filler.c_str());
        const bool quotesBefore = statement.HasUnbalancedQuote();
        ASSERT_TRUE(statement.Append(filler.c_str()));
        EXPECT_EQ(std::string(statement.Text()), c.kept + filler + " ");
        EXPECT_EQ(statement.HasUnbalancedQuote(), quotesBefore);
    }
}

// The pre-pass reads statements the same way: a second module after an
// overflow inside a quoted text is still found under its own name.
TEST(StatementReaderTest, PrePassFindsTheModuleAfterAnOverflowInsideAQuote) {
    std::string text = "FIRST-MIB DEFINITIONS ::= BEGIN\n\nBig ::= TEXTUAL-CONVENTION\n    DESCRIPTION\n        \"" +
                       std::string(150, 'd') + "\"\n    SYNTAX INTEGER {\n";
    for (int i = 1; i <= 1200; ++i) text += "        s" + std::to_string(i) + "(" + std::to_string(i) + "),\n";
    text += "        last(0) }\nEND\n\nSECOND-MIB DEFINITIONS ::= BEGIN\nsecond OBJECT IDENTIFIER ::= { mib-2 205 }\nEND\n";
    testsupport::WriteFile("two.mib", text);
    std::string out;
    MibRun mib;
    mib.state.capture = &out;
    EXPECT_EQ(ScanMibFile(mib, "two.mib"), 1);
    EXPECT_EQ(out, " FIRST-MIB = two.mib\n SECOND-MIB = two.mib\n");
}

}  // namespace
}  // namespace mibsift
