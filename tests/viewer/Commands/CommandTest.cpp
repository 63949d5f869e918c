// The command framework: declared parameters, the checks of setting, reading and running,
// and the category words.
#include "Commands/Command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

// Overrides neither getCategory nor getParamsInfos, so it shows the base defaults: no parameters
// and Cmd_Data, which turns catalogueName("Plain") into "Data.Plain".
class NoParamCommand : public Command {
public:
    QString getName() const override { return catalogueName("Plain"); }
    int runs = 0;

protected:
    void executeImplementation() override { ++runs; }
};

class ParamCommand : public Command {
public:
    QString getName() const override { return catalogueName("Params"); }
    CmdCategory getCategory() const override { return Cmd_View; }
    QList<CommandParamInfo> getParamsInfos() const override
    {
        // The third argument marks a parameter as mandatory, so execute insists on "option" but
        // runs with "count" and "scale" unset. The text "A|B" does not limit what can be set: the
        // empty text is accepted too.
        return {CommandParamInfo("option", CPT_STRING, true, "A|B"), CommandParamInfo("count", CPT_INT, false),
                CommandParamInfo("scale", CPT_DOUBLE, false)};
    }
    QStringList seen;

protected:
    void executeImplementation() override { seen << getParamValue("option"); }
    // Reached through setParamValue. Throwing here refuses the value, and the one set earlier must
    // survive.
    void additionalParamCheck(const QString& name, const QString& value) override
    {
        if (name == "option" && value == "refused")
            throw std::runtime_error("ParamCommand - refused");
    }
};

// Matches part of the message only, so further text around it is allowed. A call that throws
// nothing, or something not derived from std::runtime_error, fails the test.
template <class F>
void expectThrows(F f, const char* text)
{
    EXPECT_THAT(f, ThrowsMessage<std::runtime_error>(HasSubstr(text)));
}

} // namespace

TEST(Command, WithoutParametersRunsAtOnceAndKnowsNoParameter)
{
    NoParamCommand command;
    EXPECT_TRUE(command.getParamsInfos().isEmpty());
    EXPECT_TRUE(command.getDescription().isEmpty());
    EXPECT_EQ(command.getCategory(), Cmd_Data);
    EXPECT_EQ(command.getName(), "Data.Plain");
    command.execute();
    EXPECT_EQ(command.runs, 1);
    expectThrows([&] { command.setParamValue("option", "x"); }, "Command::setParamValue - param not recognized");
    expectThrows([&] { command.getParamValue("option"); }, "Command::getParamValue - param not recognized");
}

TEST(Command, MandatoryParameterMustBeSetAndTheEmptyTextCounts)
{
    ParamCommand command;
    EXPECT_EQ(command.getName(), "View.Params");
    expectThrows([&] { command.execute(); }, "Command::execute - mandatory param not set");
    // The mandatory check has to come before executeImplementation, so a refused run leaves no
    // trace.
    EXPECT_TRUE(command.seen.isEmpty());
    // Reading a declared but unset parameter gives the empty text instead of throwing. The getter
    // therefore can't tell unset from set to empty; execute can.
    EXPECT_EQ(command.getParamValue("option"), "");
    command.setParamValue("option", "");
    command.execute();
    command.setParamValue("option", "A");
    command.execute();
    command.execute();  // the value is kept between runs
    EXPECT_EQ(command.seen, QStringList({"", "A", "A"}));
}

struct RefusedValue {
    const char* name;
    const char* param;
    const char* value;
    const char* error;
};

class CommandRefuses : public ::testing::TestWithParam<RefusedValue> {};

TEST_P(CommandRefuses, AndKeepsTheEarlierValue)
{
    ParamCommand command;
    // All three parameters get a value first, so a refused write that damages its own parameter or
    // another one shows up below.
    command.setParamValue("count", "7");
    command.setParamValue("scale", "1.5");
    command.setParamValue("option", "B");
    const RefusedValue& v = GetParam();
    expectThrows([&] { command.setParamValue(v.param, v.value); }, v.error);
    EXPECT_EQ(command.getParamValue("count"), "7");
    EXPECT_EQ(command.getParamValue("scale"), "1.5");
    EXPECT_EQ(command.getParamValue("option"), "B");
}

INSTANTIATE_TEST_SUITE_P(
    All, CommandRefuses,
    ::testing::Values(
        RefusedValue{"IntegerWithLetters", "count", "12a", "Command::setParamValue - param value cannot be converted to type"},
        RefusedValue{"EmptyInteger", "count", "", "Command::setParamValue - param value cannot be converted to type"},
        RefusedValue{"DoubleWithLetters", "scale", "abc", "Command::setParamValue - param value cannot be converted to type"},
        RefusedValue{"UndeclaredName", "other", "1", "Command::setParamValue - param not recognized"},
        RefusedValue{"OwnCheck", "option", "refused", "ParamCommand - refused"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Command, CategoryWords)
{
    // The order must follow the CmdCategory values from 0 to 11, because the loop casts each index
    // to the enum.
    const char* words[] = {"All",     "Measure", "Section", "Markers", "Document", "Data",
                           "Edit",    "Project", "Mission", "View",    "Snap",     "Tools"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Command::getCategoryStr(CmdCategory(i)), words[i]);
    // Values just outside the range on both sides fall back to "Data".
    EXPECT_EQ(Command::getCategoryStr(CmdCategory(12)), "Data");
    EXPECT_EQ(Command::getCategoryStr(CmdCategory(-1)), "Data");
}
