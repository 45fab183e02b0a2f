// Metadata items: their entry texts, the lists and their lock, and the two renderings.
#include <testreport/TestSuiteLog.h>

#include "suitelog/FormatToBuffer.h"
#include "suitelog/SuiteObserver.h"
#include "testlog/HtmlEscape.h"
#include "testlog/ProcessLocks.h"

#include <mutex>
#include <string>

namespace platform = testreport::platform;

namespace
{

// The name is escaped; both name and content have their apostrophes written as "&#39;"
// because they stand inside apostrophe-delimited attributes. Each ends at its first zero.
std::string AttributeText(const std::string& text, bool escapeMarkup)
{
    const std::string_view untilZero(text.c_str());
    std::string value;
    if (escapeMarkup)
        testreport::AppendWithEscapedApostrophes(value, testreport::HtmlEscape(untilZero));
    else
        testreport::AppendWithEscapedApostrophes(value, untilZero);
    return value;
}

} // namespace

void CTestSuiteLog::AddMeta(const std::string& name, const std::string& content)
{
    AddMetaItem(name, content, false);
}

// Both public ways in, AddMeta and SetSuiteName, end here. The entry text is built in full before
// the lock is taken, so a failure while escaping or formatting leaves both lists untouched, and
// the lock is held only for the two appends.
void CTestSuiteLog::AddMetaItem(const std::string& name, const std::string& content,
                                bool addedByLibrary)
{
    const std::string escapedName = AttributeText(name, true);
    // Only the apostrophes of the content are rewritten; its other markup stays as given. A name
    // Owner with content O'Neil gives the entry name='Owner' content='O&#39;Neil'.
    const std::string quotedContent = AttributeText(content, false);
    CSimpleBuffer entry;
    testreport::FormatToBuffer(entry, "name='%s' content='%s'", escapedName.c_str(),
                               quotedContent.c_str());
    // A null buffer becomes an empty entry text, so the lists still gain one element each.
    const char* text = entry.Get(0);
    CSafeString entryText(text ? basic_sv_wrap<char>(text) : basic_sv_wrap<char>("", 0));
    // The item keeps the raw name and content, not the escaped ones: the report head compares the
    // raw name with "Recovered" and escapes the content itself.
    CMetaItem item{name, content, addedByLibrary};

    std::size_t index = 0;
    {
        // Both lists grow together or not at all.
        std::lock_guard<platform::ProcessLock> guard(testreport::g_MetaTagLock);
        // Read under the lock, so the index is the place this very item gets even when two threads
        // add at once.
        index = m_MetaTags->size();
        m_MetaItems->push_back(std::move(item));
        try
        {
            m_MetaTags->push_back(std::move(entryText));
        }
        catch (...)
        {
            // The item was appended first, so the last element is the one to take back.
            m_MetaItems->pop_back();
            throw;
        }
    }
    // The observer is told after the guard's scope has ended, so its work does not run under the
    // lock.
    if (testreport::SuiteObserver* observer = testreport::InstalledSuiteObserver())
        observer->MetaAdded(*this, index, name, content);
}

void CTestSuiteLog::SetSuiteName(const char* suiteName)
{
    m_SuiteName.set(basic_sv_wrap<char>(suiteName));
    NotifySettingsChanged();
    // Each call appends another "Suite-Name" item and leaves earlier ones in place. Null becomes
    // empty content because a std::string cannot be built from a null pointer.
    AddMetaItem("Suite-Name", suiteName ? suiteName : "", true);
}

std::string CTestSuiteLog::GetMetaTags() const
{
    std::string lines;
    for (const CSafeString& entry : *m_MetaTags)
    {
        lines += "\t<META ";
        lines += std::string_view(entry);
        lines += " />\n";
    }
    return lines;
}

std::string CTestSuiteLog::DisplayMetaTags(bool show) const
{
    // The empty result lets the report head append it without a check of its own.
    if (!show || m_MetaTags->empty())
        return {};
    std::string block = "\n<DIV class='dm_display'>";
    for (const CSafeString& entry : *m_MetaTags)
    {
        block += "\t";
        block += std::string_view(entry);
        block += "<BR>\n";
    }
    block += "</DIV><BR>\n";
    return block;
}
