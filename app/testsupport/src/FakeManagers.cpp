/*
 * Keeps the state of a mute-and-solo double and notes its calls in its own list and, given a
 * journal server, also in that server's list, so that a test can check the order across both.
 */
#include "app/testsupport/FakeManagers.h"

#include "memapi/testsupport/FakeMemApi.h"

namespace qb::test {

FakeMuteSolo::FakeMuteSolo(FakeMemApi* journal)
    : journal_(journal)
{
}

void FakeMuteSolo::record(const std::string& call, std::vector<std::int64_t> args, const QByteArray& bytes)
{
    // copyRow from 1 to 3 reads "copyRow(1,3)"; bytes go to the journal only.
    std::string text = call + "(";
    for (size_t i = 0; i < args.size(); ++i)
        text += (i ? "," : "") + std::to_string(args[i]);
    calls.push_back(text + ")");
    if (journal_)
        journal_->note(
            "MuteSolo::" + call, std::move(args), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void FakeMuteSolo::setMuteStatus(const QByteArray& bytes)
{
    record("setMuteStatus", {}, bytes);
    // The journal has the whole input, saved at most one byte per channel.
    saved = bytes.left(channelCount());
}

void FakeMuteSolo::setStatusRecalled(bool recalled)
{
    record("setStatusRecalled", { recalled ? 1 : 0 });
    statusRecalled = recalled;
}

void FakeMuteSolo::slotSceneRecall()
{
    record("slotSceneRecall");
    statusRecalled = false;
}

void FakeMuteSolo::copyRow(int from, int to)
{
    record("copyRow", { from, to });
}

} // namespace qb::test
