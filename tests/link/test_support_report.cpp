// The support report: its members, the privacy statement, the preset objects read only
// when they exist, and saving it atomically where the user chose.

#include "test_devicemanager_harness.h"
#include "../support/TestFiles.h"
#include "JsonKeys.h"

#include "link/AtomicWrite.h"
#include "link/Frames.h"
#include "link/SupportReport.h"
#include "presets/T388PresetFileBridge.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace devmgr_test;

namespace {

// Parses the manager's report text and records a non-fatal failure with the parser's message if it
// is not valid JSON. In that case it returns an empty object, so the checks that follow fail on
// their own keys instead of crashing.
QJsonObject reportOf(const T388DeviceManager &manager)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(manager.supportReportJson(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

using t388test::readFile;

// Each test starts from a reset environment with patient timings and a fixed application version.
// It saves into its own temporary folder, which is removed when the fixture is destroyed.
class SupportReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetEnvironment(patientTimings());
        // Pins the version the report copies, so the "version" member can be compared with a
        // literal.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.2"));
        ASSERT_TRUE(dir.isValid());
    }
    // Undoes what resetEnvironment changed, so one test's settings never reach the next.
    void TearDown() override { restoreEnvironment(); }

    // Joins with a plain '/', so the result can be used both to build a URL and as the expected
    // file path.
    QString path(const QString &name) const { return dir.path() + '/' + name; }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SupportReportTest, HoldsEveryMemberWithEmptyPresetObjectsBeforeTheyExist)
{
    T388DeviceManager manager;
    // setStatus and setLastError each add one protocol log line, in call order, which the log
    // checks further down rely on.
    manager.setStatus(T388DeviceManager::LinkStatus::Connecting);
    manager.setLastError("kaput");
    const QJsonObject report = reportOf(manager);

    EXPECT_EQ(sortedKeys(report), sorted({"schema", "generatedUtc", "application", "version", "qtVersion", "platform",
                                          "device", "presetOperation", "presetFile", "protocolLog", "privacy"}));
    EXPECT_EQ(report["schema"].toString(), "velquart-t388-support-report-v1");
    EXPECT_EQ(report["application"].toString(), "Velquart T388");
    EXPECT_EQ(report["version"].toString(), "1.0.2");
    EXPECT_EQ(report["qtVersion"].toString(), QString::fromLatin1(qVersion()));
    // Accepts only UTC with millisecond precision: a four-digit year, exactly three fractional
    // digits and a trailing Z.
    const QRegularExpression iso(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"));
    EXPECT_TRUE(iso.match(report["generatedUtc"].toString()).hasMatch())
        << report["generatedUtc"].toString().toStdString();

    const QJsonObject platform = report["platform"].toObject();
    EXPECT_EQ(sortedKeys(platform),
              sorted({"os", "kernelType", "kernelVersion", "cpuArchitecture", "buildCpuArchitecture"}));
    EXPECT_EQ(platform["kernelType"].toString(), QSysInfo::kernelType());
    EXPECT_EQ(platform["buildCpuArchitecture"].toString(), QSysInfo::buildCpuArchitecture());

    const QJsonObject device = report["device"].toObject();
    // The whole object is compared, so any added, missing or renamed device member fails here.
    // With nothing connected, the label is "No device" and both last-frame members are empty
    // strings.
    EXPECT_EQ(device, (QJsonObject{{"transport", "bt"},
                                   {"status", "connecting"},
                                   {"portLabel", "No device"},
                                   {"connected", false},
                                   {"liveEnabled", false},
                                   {"muted", false},
                                   {"lastError", "kaput"},
                                   {"lastTx", ""},
                                   {"lastRx", ""}}));

    // Both preset members are present as objects even when nothing has filled them, so readers of
    // the report never meet a missing key.
    EXPECT_TRUE(report["presetOperation"].isObject());
    EXPECT_TRUE(report["presetOperation"].toObject().isEmpty());
    EXPECT_TRUE(report["presetFile"].isObject());
    EXPECT_TRUE(report["presetFile"].toObject().isEmpty());

    // Compared whole; the 240-line cap stated here is the same one the trimming test checks
    // against the actual log.
    EXPECT_EQ(report["privacy"].toObject(),
              (QJsonObject{{"activeMemoryIncluded", false},
                           {"presetBytesIncluded", false},
                           {"presetPathsIncluded", false},
                           {"payloadRedaction", "RSP 0xBF active-memory payloads and Store TX payloads are redacted"},
                           {"maxProtocolLogLines", 240}}));

    QStringList lines;
    for (const QJsonValue &v : report["protocolLog"].toArray())
        lines << v.toString();
    EXPECT_EQ(lines, manager.protocolLog());
    // Exactly the two lines from setStatus and setLastError, the status line first.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).endsWith("] SYS status | connecting"));

    // Indented JSON, members in ascending key order.
    const QByteArray text = manager.supportReportJson();
    // QJsonObject keeps its keys sorted, so "application" comes first, indented by four spaces.
    EXPECT_TRUE(text.startsWith("{\n    \"application\": \"Velquart T388\",\n")) << text.left(80).toStdString();
    // "presetFile" sorts before "presetOperation" because 'F' precedes 'O'.
    EXPECT_LT(text.indexOf("\"presetFile\""), text.indexOf("\"presetOperation\""));
}

TEST_F(SupportReportTest, ThePresetObjectsAreReadThroughTheirProperties)
{
    // A bare QObject with dynamic properties is enough, because the helpers read values by
    // property name and not through a concrete type.
    QObject manager;
    manager.setProperty("busy", true);
    manager.setProperty("activeSlot", 7);
    manager.setProperty("progress", QStringLiteral("Store slot 7 · 0x0040 · 58 bytes"));
    EXPECT_EQ(presetOperationJson(&manager),
              (QJsonObject{{"busy", true}, {"activeSlot", 7}, {"progress", "Store slot 7 · 0x0040 · 58 bytes"}}));

    QObject bridge;
    bridge.setProperty("loaded", true);
    bridge.setProperty("checksumOk", false);
    bridge.setProperty("dirty", true);
    bridge.setProperty("changedByteCount", 12);
    // sourcePath is set on purpose; the file object must leave it out even though the bridge
    // offers it.
    bridge.setProperty("sourcePath", QStringLiteral("/home/someone/secret.t388"));
    const QJsonObject file = presetFileJson(&bridge);
    EXPECT_EQ(file, (QJsonObject{{"loaded", true}, {"checksumOk", false}, {"dirty", true}, {"changedByteCount", 12}}));

    // The first and last arguments are left empty; only the two preset sources matter for this
    // check.
    const QJsonObject report = buildSupportReport({}, &manager, &bridge, {});
    EXPECT_EQ(report["presetOperation"].toObject(), presetOperationJson(&manager));
    EXPECT_EQ(report["presetFile"].toObject(), file);
    // No preset path reaches the report.
    EXPECT_FALSE(QJsonDocument(report).toJson().contains("secret.t388"));

    // A null source gives an empty object rather than failing.
    EXPECT_TRUE(presetOperationJson(nullptr).isEmpty());
    EXPECT_TRUE(presetFileJson(nullptr).isEmpty());
}

TEST_F(SupportReportTest, TheBridgeIsReadOnceItExistsAndNeverCreatedByTheReport)
{
    T388DeviceManager manager;
    const QMetaObject *meta = manager.metaObject();
    // The bridge is reachable only through this meta property, so the test reads it the same way a
    // QML binding would.
    const int property = meta->indexOfProperty("presetFileBridge");
    ASSERT_GE(property, 0);

    // Building a report before anyone has read the property must not create the bridge as a side
    // effect. The absent child proves that.
    EXPECT_TRUE(reportOf(manager)["presetFile"].toObject().isEmpty());
    EXPECT_EQ(manager.findChild<T388PresetFileBridge *>(), nullptr);

    // Reading the property creates the bridge; from then on the report mirrors the bridge's four
    // properties.
    QObject *bridge = meta->property(property).read(&manager).value<QObject *>();
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(reportOf(manager)["presetFile"].toObject(),
              (QJsonObject{{"loaded", bridge->property("loaded").toBool()},
                           {"checksumOk", bridge->property("checksumOk").toBool()},
                           {"dirty", bridge->property("dirty").toBool()},
                           {"changedByteCount", bridge->property("changedByteCount").toInt()}}));
    // A freshly created bridge has nothing loaded.
    EXPECT_FALSE(reportOf(manager)["presetFile"].toObject()["loaded"].toBool());
}

TEST_F(SupportReportTest, KeepsAtMostTheLastTwoHundredFortyLines)
{
    T388DeviceManager manager;
    // Emitting logLine directly feeds the same path the device's own log lines take. The empty
    // third argument adds no " | " detail.
    for (int i = 1; i <= 300; ++i)
        emit manager.logLine("SYS", QStringLiteral("event %1").arg(i), QString());
    const QJsonArray log = reportOf(manager)["protocolLog"].toArray();
    ASSERT_EQ(log.size(), 240);
    EXPECT_TRUE(log.first().toString().endsWith(" SYS event 61"));
    EXPECT_TRUE(log.last().toString().endsWith(" SYS event 300"));
    EXPECT_EQ(reportOf(manager)["privacy"].toObject()["maxProtocolLogLines"].toInt(), 240);
}

TEST_F(SupportReportTest, ReportAfterAConnectCarriesNoActiveMemoryOrStoreBytes)
{
    // The simulated Bluetooth device answers on COM9 for as long as this object lives.
    BtSim sim(QStringLiteral("COM9"));
    T388DeviceManager manager;
    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "connected", 8000)) << manager.lastError().toStdString();
    const QString rawAnswer = manager.lastRx();
    // The connect answer is the active-memory response the privacy statement says is redacted; the
    // raw text is kept to prove it never reaches the report.
    ASSERT_TRUE(rawAnswer.startsWith("55 0C 00 BF"));

    QJsonObject device = reportOf(manager)["device"].toObject();
    EXPECT_EQ(device["status"].toString(), "connected");
    EXPECT_TRUE(device["connected"].toBool());
    EXPECT_TRUE(device["liveEnabled"].toBool());
    EXPECT_EQ(device["portLabel"].toString(), QStringLiteral("COM9 · Bluetooth SPP · LIVE"));
    EXPECT_EQ(device["lastRx"].toString(), "[REDACTED ACTIVE MEMORY]");
    // The raw answer is searched for in the whole report text, not only in lastRx, so a copy
    // anywhere else fails too.
    EXPECT_FALSE(manager.supportReportJson().contains(rawAnswer.toUtf8()));

    // A Store frame, as its log label says, so its payload falls under the Store TX redaction.
    const QByteArray chunk = buildFrame(QByteArray::fromHex("07420100400102030405"));
    ASSERT_TRUE(manager.sendFrame(chunk, QStringLiteral("Store slot 1 · 0x0040 · 5 bytes")));
    device = reportOf(manager)["device"].toObject();
    EXPECT_EQ(device["lastTx"].toString(), "[REDACTED PRESET PAYLOAD]");
    // The manager itself still keeps the full hex; only the report replaces it.
    EXPECT_EQ(manager.lastTx(), hexBytes(chunk));
    EXPECT_FALSE(manager.supportReportJson().contains(hexBytes(chunk).toUtf8()));
}

// ---- saving -------------------------------------------------------------------------------

TEST_F(SupportReportTest, SavesWhereChosenAppendingJsonOnlyWhenMissing)
{
    // One saving case: the URL handed to the save, and the single file name that must appear
    // afterwards.
    struct Case
    {
        QUrl url;
        QString written; // file name expected in the folder
    };
    // The ".json" check ignores case, so ".JSON" and ".Json" are kept, while "notes.txt" gains
    // ".json" because its suffix is something else.
    const QList<Case> cases = {
        {QUrl::fromLocalFile(path("report")), "report.json"},
        {QUrl::fromLocalFile(path("upper.JSON")), "upper.JSON"},
        {QUrl::fromLocalFile(path("mixed.Json")), "mixed.Json"},
        {QUrl::fromLocalFile(path("notes.txt")), "notes.txt.json"},
        // Decoded exactly once: the name is written as typed, not as "aA.json".
        {QUrl::fromLocalFile(path("a%41")), "a%41.json"},
        {QUrl::fromLocalFile(path("with blank é.json")), "with blank é.json"},
        // A plain path without a scheme names a local file as well.
        {QUrl(path("plain")), "plain.json"},
    };
    T388DeviceManager manager;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        // The folder is emptied and recreated for each case, so the listing shows only this case's
        // file.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        ASSERT_TRUE(manager.saveSupportReport(c.url));
        // Exactly one entry means the save left no temporary file beside the report.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{c.written});
        const QJsonObject saved = QJsonDocument::fromJson(readFile(path(c.written))).object();
        EXPECT_EQ(saved["schema"].toString(), "velquart-t388-support-report-v1");
        // A successful save clears nothing and sets nothing; no earlier error exists here, so it
        // stays empty.
        EXPECT_TRUE(manager.lastError().isEmpty());
    }
}

TEST_F(SupportReportTest, ASavedReportIsLoggedWithoutHexAndLeavesStatusAndErrorAlone)
{
    T388DeviceManager manager;
    // This error adds an ERR line that later becomes the last entry saved in the file.
    manager.setLastError("earlier failure");
    Recorder rec(manager);

    ASSERT_TRUE(manager.saveSupportReport(QUrl::fromLocalFile(path("r.json"))));
    EXPECT_EQ(rec.logLines(true), QStringList{"SYS support report saved"});
    EXPECT_TRUE(manager.protocolLog().last().endsWith("] SYS support report saved"));
    // The saved line carries no " | " detail, so no hex or path text follows it.
    EXPECT_FALSE(manager.protocolLog().last().contains(" | "));
    EXPECT_EQ(manager.lastError(), "earlier failure");
    EXPECT_EQ(manager.status(), "disconnected");

    // The file holds the log as it was before the save line.
    const QJsonArray saved = QJsonDocument::fromJson(readFile(path("r.json"))).object()["protocolLog"].toArray();
    // The report is built before the save line is logged, so the file ends with the earlier ERR
    // line.
    EXPECT_TRUE(saved.last().toString().endsWith("] ERR device error | earlier failure"));
}

TEST_F(SupportReportTest, RefusesALocationThatIsNoLocalFile)
{
    // A folder is no file either: ".json" after it would make a hidden file. Nor is any name
    // starting with ".", the suffix alone among them: it would be a hidden file.
    const QList<QUrl> urls = {QUrl(),
                              QUrl("https://example.com/report.json"),
                              QUrl("qrc:/report.json"),
                              QUrl("file:"),
                              QUrl("//server/share/report.json"),
                              QUrl::fromLocalFile(dir.path() + "/"),
                              QUrl::fromLocalFile(dir.path() + "/."),
                              QUrl::fromLocalFile(dir.path() + "/.."),
                              QUrl(dir.path() + "/"),
                              QUrl::fromLocalFile(dir.path() + "/.json"),
                              QUrl::fromLocalFile(dir.path() + "/.JSON"),
                              QUrl::fromLocalFile(dir.path() + "/.json.json"),
                              QUrl::fromLocalFile(dir.path() + "/.hidden report")};
    // A fresh manager per URL keeps each case's log and error apart.
    for (const QUrl &url : urls) {
        SCOPED_TRACE(url.toString().toStdString());
        T388DeviceManager manager;
        Recorder rec(manager);
        EXPECT_FALSE(manager.saveSupportReport(url));
        EXPECT_EQ(manager.lastError(), "Lokasi support report tidak valid.");
        // A refused location is logged exactly once, as a device error with the same text.
        EXPECT_EQ(rec.logLines(true), QStringList{"ERR device error | Lokasi support report tidak valid."});
        EXPECT_EQ(manager.status(), "disconnected");
    }
    // No refused location wrote anything, not even a temporary file.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(SupportReportTest, AFolderThatDoesNotExistCannotTakeTheReport)
{
    T388DeviceManager manager;
    // The save must leave this status unchanged, as the later check shows.
    manager.setStatus(T388DeviceManager::LinkStatus::Error);
    // The parent folder does not exist, and the save must not create it.
    const QString target = path("missing/report.json");
    EXPECT_FALSE(manager.saveSupportReport(QUrl::fromLocalFile(target)));
    // The failure text names the full target path.
    EXPECT_EQ(manager.lastError(), "Tidak dapat membuat support report: " + target);
    EXPECT_EQ(manager.status(), "error");
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
    EXPECT_FALSE(manager.protocolLog().last().contains("support report saved"));
}

TEST_F(SupportReportTest, AFailedWriteLeavesTheEarlierFileUntouched)
{
    // An existing file with known bytes, so a failed save can be shown to have left them
    // untouched.
    const QString target = path("report.json");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("previous report");
    }
    T388DeviceManager manager;
    // Twenty extra log lines make the report grow well past the 64-byte limit set below.
    for (int i = 0; i < 20; ++i)
        emit manager.logLine("SYS", "padding so the report outgrows the limit", "");

    // Let the file system refuse every byte beyond the first 64 of any file.
    rlimit old{};
    // The old limit is saved so it can be restored right after the save.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignoring it
    // makes the write fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    // From here, any file may hold at most 64 bytes, so the report's temporary file cannot be
    // completed.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // "report" gains ".json", so it names the same file written above.
    const bool saved = manager.saveSupportReport(QUrl::fromLocalFile(path("report")));
    // Limit and handler are restored at once, so later writes in this test, including the second
    // save, are not cut short.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    // The failure is reported as an atomic-save failure naming the final path, not the temporary
    // one.
    EXPECT_EQ(manager.lastError(), "Gagal menyimpan support report secara atomik: " + target);
    EXPECT_EQ(readFile(target), "previous report");
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.json"});

    // The next save, with room again, replaces it.
    ASSERT_TRUE(manager.saveSupportReport(QUrl::fromLocalFile(target)));
    // With the limit lifted, the same manager replaces the earlier bytes with a full report.
    EXPECT_TRUE(readFile(target).contains("velquart-t388-support-report-v1"));
}

// A report saved onto a symbolic link replaces the link itself, as "Save as" does: the save
// asks first (the question names the link), the link becomes a regular file made as any new
// file is, and what it pointed at stays as it was: a file elsewhere keeps its bytes, a
// missing target is not created. A link to a folder is a folder: nothing is asked, and the
// save is refused with its text, the link and the folder left as they were.
TEST_F(SupportReportTest, ASaveOntoASymbolicLinkReplacesTheLinkAndLeavesItsTargetAlone)
{
    // Link targets live in a second folder, so what the save does to them is checked apart from
    // the link folder.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString target = other.filePath("target.json");
    ASSERT_TRUE(t388test::writeFile(target, "the link's target"));
    ASSERT_TRUE(QDir(other.path()).mkdir("folder"));
    // One case per kind of link: to a file, dangling into a missing folder, dangling in an
    // existing folder, and to a folder.
    const struct
    {
        const char *link;
        QString target;
        bool replaced;
    } cases[] = {
        {"to_file.json", target, true},
        {"dangling.json", other.filePath("missing/never.json"), true},
        {"dangling_here.json", other.filePath("not_yet.json"), true},
        {"to_folder.json", other.filePath("folder"), false},
    };
    // Group write kept: a new file (0664) differs from a private temporary one (0600) and
    // from a fixed 0644.
    constexpr mode_t mask = 0002;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        const QString link = path(QString::fromLatin1(c.link));
        ASSERT_TRUE(QFile::link(c.target, link));
        T388DeviceManager manager;
        // The question asked before saving must say "replace" for every link except the one to a
        // folder.
        EXPECT_EQ(saveReplaces(link), c.replaced) << "asked first";

        // With umask 0002, a new file gets mode 0664, which differs from both 0600 and 0644. The
        // mode check below therefore tells a new file apart from those. The umask is restored
        // right after the save.
        const mode_t previous = ::umask(mask);
        const bool saved = manager.saveSupportReport(QUrl::fromLocalFile(link));
        ::umask(previous);
        const QFileInfo info(link);
        if (c.replaced) {
            EXPECT_TRUE(saved) << manager.lastError().toStdString();
            EXPECT_EQ(manager.lastError(), QString());
            EXPECT_FALSE(info.isSymLink());
            EXPECT_TRUE(readFile(link).contains("velquart-t388-support-report-v1"));
            struct stat written
            {
            };
            // lstat examines the link path itself, so a regular file here shows the link was
            // replaced rather than followed.
            ASSERT_EQ(::lstat(QFile::encodeName(link).constData(), &written), 0);
            EXPECT_TRUE(S_ISREG(written.st_mode));
            // 0666 & ~0002 gives 0664.
            EXPECT_EQ(written.st_mode & 0777, 0666 & ~mask) << "the mode of a new file";
        } else {
            EXPECT_FALSE(saved);
            // A link to a folder is refused with the same text as a missing folder, naming the
            // link path.
            EXPECT_EQ(manager.lastError(), "Tidak dapat membuat support report: " + link);
            EXPECT_TRUE(info.isSymLink());
            // The link still points where it did.
            EXPECT_EQ(info.symLinkTarget(), c.target);
        }
    }
    // The file the first link pointed at keeps its original bytes.
    EXPECT_EQ(readFile(target), "the link's target");
    // Neither dangling target was created, and the folder target stayed empty.
    EXPECT_EQ(QDir(other.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"folder", "target.json"}))
        << "no file created where a dangling link points";
    EXPECT_TRUE(QDir(other.filePath("folder")).isEmpty());
    // QDir::System is needed for dangling links to be listed. The four link names and nothing else
    // prove that no temporary file remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
              (QStringList{"dangling.json", "dangling_here.json", "to_file.json", "to_folder.json"}))
        << "no temporary file is left behind";
}
