// The main window over real database files in a private program folder: the
// notes it loads and saves, the sales table it empties on close, and what the
// operator sees when the database is missing, locked, damaged or incomplete.
// Every file is read back afterwards with mdb-export, an independent reader.

#include "Database.h"
#include "DatabaseSettings.h"
#include "DateTimeFormat.h"
#include "Dialogs.h"
#include "PrintTestSupport.h"
#include "Printers.h"
#include "ProgramFolder.h"
#include "TApplication.h"
#include "TestFiles.h"
#include "UnitMain.h"
#include "UnitPrintTesmar57.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using adotest::Cell;
using adotest::Row;

const char* const kLayoutNote1 = "简便的小票打印软件.";
const char* const kDefaultPassword = "953217";

// Tables as the default database has them; a recipe adds the rows it needs.
const char* const kBeizhu = "table beizhu\ncolumn 备注1 Text 255\ncolumn 备注2 Text 255\n";
const char* const kXiaoshou =
    "table xiaoshou\ncolumn 编号 Long autonumber\ncolumn 充值类型 Text 50\ncolumn 充值卡号 Text 50\n"
    "column 充值金额 Currency\ncolumn 充值时间 DateTime\n";

QString utf8(const char* text) { return QString::fromUtf8(text); }
Cell cell(const char* text) { return std::string(text); }

class NotesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        database_ = dir_.database();
        dir_.useForSettings();
        previousExe_ = vcl::Application->ExeName();
        vcl::Application->setExeName(dir_.programFile());
        vcl::setBoxObserver([this](const vcl::BoxReport& r) { boxes_.push_back(r.spec); });
    }
    void TearDown() override
    {
        if (PrintTesmar57)
            PrintTesmar57->Free();
        PrintTesmar57 = nullptr;
        if (form_)
            form_->Free();
        FormMain = nullptr;
        vcl::setBoxObserver(nullptr);
        vcl::Application->setExeName(previousExe_);
    }

    // jettool writes the database, as another program would.
    static bool jettool(const QStringList& arguments, const QString& password = kDefaultPassword)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("JET_PASSWORD", password);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VARNOCT_JETTOOL), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.exitCode() == 0;
    }
    void createDatabase(const std::string& recipe, const QString& password = kDefaultPassword)
    {
        const QString recipeFile = dir_.file("data.recipe");
        QFile out(recipeFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(recipe.data(), qint64(recipe.size()));
        out.close();
        ASSERT_TRUE(jettool({"create", database_, recipeFile}, password));
    }
    void copyDefaultDatabase()
    {
        ASSERT_TRUE(QFile::copy(testsupport::defaultDatabase(), database_));
        QFile::setPermissions(database_, QFile::ReadOwner | QFile::WriteOwner);
    }
    // The settings file as an operator writes it, by hand.
    void storePassword(const QString& password)
    {
        const QString path = varnoct::settingsFilePath();
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\nDatabasePassword=" + password.toUtf8() + "\n");
    }

    // Creates the window, shows it and makes it active. It is not made the
    // application's main form, whose close would end the application for
    // every later test; a main form is needed where another form is created.
    void openWindow(bool asMainForm = false)
    {
        if (asMainForm) {
            ASSERT_EQ(vcl::Application->MainForm(), nullptr);
            vcl::Application->CreateForm(FormMain);
            form_ = FormMain;
        } else {
            form_ = vcl::TForm::Create<TFormMain>(vcl::Application, &FormMain);
        }
        ASSERT_EQ(FormMain, form_);
        timeBefore_ = now();
        form_->Show();
        QWidget* w = form_->window();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        timeAfter_ = now();
    }
    static QString now() { return QString::fromStdString(rtl::FormatDateTime("yyyy-mm-dd HH:MM", rtl::Now())); }

    void save() { clickAndWait(form_->FlatSpeedButton3->widget()); }
    // The close button of the title bar: the close goes through the toolkit.
    void closeWindow()
    {
        form_->window()->close();
        QCoreApplication::processEvents();
    }
    static void clickAndWait(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto& b : boxes_)
            texts << b.text;
        return texts;
    }
    std::vector<Row> rows(const char* table) const { return adotest::mdbExport(database_, table); }
    static constexpr qsizetype kPage = 4096;
    // The default database with its page 2, the catalog's table definition, changed.
    void overwriteCatalog(const std::function<void(QByteArray&)>& change)
    {
        copyDefaultDatabase();
        QFile f(database_);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(2 * kPage));
        QByteArray page = f.read(kPage);
        ASSERT_EQ(page.size(), kPage);
        change(page);
        ASSERT_TRUE(f.seek(2 * kPage));
        ASSERT_EQ(f.write(page), kPage);
    }
    QByteArray fileHash() const
    {
        QFile f(database_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    void expectTimeShown() const
    {
        const QString shown = form_->FlatEdit6->Text();
        EXPECT_TRUE(shown == timeBefore_ || shown == timeAfter_) << shown.toStdString();
    }
    void expectNoPasswordShown() const
    {
        for (const auto& b : boxes_)
            EXPECT_FALSE(b.text.contains(kDefaultPassword)) << b.text.toStdString();
    }

    void expectRefusedSaveThenStored(const std::function<void()>& allowWrites);

    testsupport::ProgramFolder dir_;
    QString database_;
    QString previousExe_;
    TFormMain* form_ = nullptr;
    std::vector<vcl::BoxSpec> boxes_;
    QString timeBefore_, timeAfter_;
};

TEST_F(NotesWindow, OpensWithTheTimeTheFocusAndTheFirstRowsNotes)
{
    // Notes unlike the layout's own texts, so that only a load shows them.
    createDatabase(std::string(kBeizhu) + "row 本店备注 欢迎下次再来\nrow 第二行 不显示\n" + kXiaoshou);
    openWindow();
    EXPECT_TRUE(boxes_.empty()) << boxTexts().join('\n').toStdString();
    expectTimeShown();
    EXPECT_TRUE(form_->FlatComboBox1->Focused());
    EXPECT_EQ(form_->FlatComboBox1->ItemIndex(), 0);
    EXPECT_EQ(form_->FlatComboBox1->Text(), "");
    EXPECT_EQ(form_->FlatEdit7->Text(), utf8("本店备注"));
    EXPECT_EQ(form_->FlatEdit8->Text(), utf8("欢迎下次再来"));
    EXPECT_TRUE(form_->ADOQuery1->Active());
    EXPECT_TRUE(form_->ADOQuery2->Active());
}

TEST_F(NotesWindow, TheDataComponentsComeFromTheLayout)
{
    copyDefaultDatabase();
    openWindow();
    EXPECT_FALSE(form_->ADOConnection1->LoginPrompt());
    EXPECT_EQ(form_->ADOConnection1->Provider(), "SQLOLEDB");
    EXPECT_TRUE(form_->ADOConnection1->KeepConnection());
    EXPECT_TRUE(form_->ADOConnection1->Connected());
    EXPECT_EQ(form_->ADOQuery1->Connection(), form_->ADOConnection1);
    EXPECT_EQ(form_->ADOQuery2->Connection(), form_->ADOConnection1);
    EXPECT_EQ(form_->DataSource1->DataSet(), form_->ADOQuery1);
    EXPECT_EQ(form_->DataSource2->DataSet(), form_->ADOQuery2);
    // The print form's datasets find the window's connection by its name and stay closed.
    TPrintTesmar57* print = vcl::TForm::Create<TPrintTesmar57>(vcl::Application, &PrintTesmar57);
    EXPECT_EQ(print->ADOQuery1->Connection(), form_->ADOConnection1);
    EXPECT_EQ(print->ADOTablePrintSet->Connection(), form_->ADOConnection1);
    EXPECT_FALSE(print->ADOQuery1->Active());
    EXPECT_FALSE(print->ADOTablePrintSet->Active());
    EXPECT_EQ(print->ADOQuery1->SQL()->Count(), 1);
    EXPECT_EQ(print->DataSource1->DataSet(), print->ADOQuery1);
    EXPECT_EQ(print->DataSourcePrintSet->DataSet(), print->ADOTablePrintSet);
    print->Free();
    PrintTesmar57 = nullptr;
}

TEST_F(NotesWindow, EachSaveWritesBothNotesIntoTheFirstRow)
{
    createDatabase(std::string(kBeizhu) + "row first second\nrow other row\n" + kXiaoshou);
    openWindow();
    EXPECT_EQ(form_->FlatEdit7->Text(), "first");
    EXPECT_EQ(form_->FlatEdit8->Text(), "second");

    form_->FlatEdit7->setText(utf8("新的备注"));
    save();
    EXPECT_EQ(rows("beizhu"), (std::vector<Row>{{cell("新的备注"), cell("second")}, {cell("other"), cell("row")}}));

    // A second save, with and without a change, posts the same row again.
    form_->FlatEdit7->setText("again");
    save();
    save();
    EXPECT_TRUE(boxes_.empty()) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(rows("beizhu"), (std::vector<Row>{{cell("again"), cell("second")}, {cell("other"), cell("row")}}));
}

TEST_F(NotesWindow, AnEmptyNotesTableGetsOneRowOnTheFirstSave)
{
    createDatabase(std::string(kBeizhu) + kXiaoshou);
    openWindow();
    EXPECT_TRUE(boxes_.empty()) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(form_->FlatEdit7->Text(), "");
    EXPECT_EQ(form_->FlatEdit8->Text(), "");

    form_->FlatEdit7->setText("one");
    save();
    EXPECT_EQ(rows("beizhu"), (std::vector<Row>{{cell("one"), std::nullopt}}));
    form_->FlatEdit7->setText("two");
    save();
    EXPECT_TRUE(boxes_.empty()) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(rows("beizhu"), (std::vector<Row>{{cell("two"), std::nullopt}}));
}

TEST_F(NotesWindow, NullNotesShowEmpty)
{
    for (const char* row : {"row NULL NULL\n", "row NULL kept\n", "row kept NULL\n"}) {
        SCOPED_TRACE(row);
        QFile::remove(database_);
        createDatabase(std::string(kBeizhu) + row + kXiaoshou);
        openWindow();
        EXPECT_TRUE(boxes_.empty()) << boxTexts().join('\n').toStdString();
        const std::vector<Row> stored = rows("beizhu");
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(form_->FlatEdit7->Text(), QString::fromStdString(stored[0][0].value_or("")));
        EXPECT_EQ(form_->FlatEdit8->Text(), QString::fromStdString(stored[0][1].value_or("")));
        form_->Free();
        form_ = nullptr;
    }
}

TEST_F(NotesWindow, ClosingEmptiesTheSalesTableAlsoOfRowsAddedMeanwhile)
{
    createDatabase(std::string(kBeizhu) + "row a b\n" + kXiaoshou +
                   "row NULL 金卡 1001 50 \"2026-12-18 10:00:00\"\nrow NULL 银卡 1002 20 \"2026-12-18 10:05:00\"\n");
    openWindow();
    ASSERT_TRUE(jettool({"insert", database_, "xiaoshou", "NULL", "铜卡", "1003", "10", "2026-12-18 10:10:00"}));
    ASSERT_EQ(rows("xiaoshou").size(), 3u);
    // The close action stays at hide, so that closing the main window ends the program.
    vcl::TCloseAction action = vcl::TCloseAction::caHide;
    form_->FormClose(form_, action);
    EXPECT_EQ(action, vcl::TCloseAction::caHide);
    EXPECT_TRUE(rows("xiaoshou").empty());
    ASSERT_TRUE(jettool({"insert", database_, "xiaoshou", "NULL", "铜卡", "1004", "10", "2026-12-18 10:20:00"}));
    closeWindow();
    EXPECT_TRUE(boxes_.empty()) << boxTexts().join('\n').toStdString();
    EXPECT_FALSE(form_->window()->isVisible());
    EXPECT_TRUE(rows("xiaoshou").empty());
    EXPECT_EQ(rows("beizhu"), (std::vector<Row>{{cell("a"), cell("b")}}));
}

TEST_F(NotesWindow, AnEmptySalesTableClosesAtOnceAndAnUnsavedNoteIsNotKept)
{
    copyDefaultDatabase();
    const QByteArray before = fileHash();
    openWindow();
    form_->FlatEdit7->setText("typed, not saved");
    closeWindow();
    EXPECT_TRUE(boxes_.empty()) << boxTexts().join('\n').toStdString();
    EXPECT_FALSE(form_->window()->isVisible());
    EXPECT_EQ(fileHash(), before);
}

// Passwords written by hand into the settings file: one that would end the
// quoted value early and add a key of its own if it went into the connection
// string as it stands, and ones that an INI reader would change.
TEST_F(NotesWindow, AHandWrittenPasswordOpensItsDatabase)
{
    const QString passwords[] = {"a';Data Source=b;'", "ab,cd;e\\f\"g", QString::fromUtf8("密码#1=2 '口令'")};
    for (const QString& password : passwords) {
        SCOPED_TRACE(password.toStdString());
        QFile::remove(database_);
        boxes_.clear();
        createDatabase(std::string(kBeizhu) + "row quoted fine\n" + kXiaoshou, password);
        storePassword(password);
        const QByteArray before = fileHash();
        openWindow();
        EXPECT_TRUE(boxes_.empty()) << boxTexts().join('\n').toStdString();
        EXPECT_EQ(form_->FlatEdit7->Text(), "quoted");
        EXPECT_EQ(form_->FlatEdit8->Text(), "fine");
        EXPECT_EQ(fileHash(), before);
        form_->Free();
        form_ = nullptr;
    }
}

// Without a usable database the window still comes up: the one box at
// creation, then the cause at show, at each save and at each close.
TEST_F(NotesWindow, WithoutAUsableDatabaseTheWindowWorksOnAndCannotClose)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
    } cases[] = {
        {"no data.mdb", [] {}},
        {"a wrong password", [this] { createDatabase(std::string(kBeizhu) + "row a b\n" + kXiaoshou, "another"); }},
        {"a damaged file",
         [this] {
             copyDefaultDatabase();
             QFile f(database_);
             ASSERT_TRUE(f.resize(5000));
         }},
        // Page 2 holds the catalog's table definition.
        {"a catalog page of zeros", [this] { overwriteCatalog([](QByteArray& page) { page.fill('\0'); }); }},
        {"a catalog definition that cannot be read",
         [this] { overwriteCatalog([](QByteArray& page) { page.replace(2, page.size() - 2, QByteArray(page.size() - 2, '\xff')); }); }},
        {"another table's definition in the catalog's place",
         [this] {
             overwriteCatalog([this](QByteArray& page) {
                 QFile f(database_);
                 ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                 const QByteArray file = f.readAll();
                 for (qsizetype at = 3 * kPage; at + kPage <= file.size(); at += kPage)
                     if (file[at] == '\x02') {
                         page = file.mid(at, kPage);
                         return;
                     }
                 FAIL() << "no other table definition";
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(database_);
        boxes_.clear();
        c.prepare();
        const bool hadFile = QFile::exists(database_);
        const QByteArray before = fileHash();

        openWindow();
        ASSERT_EQ(boxes_.size(), 2u) << boxTexts().join('\n').toStdString();
        EXPECT_EQ(boxes_[0].title, "Error");
        EXPECT_EQ(boxes_[0].text, utf8("提示：数据库连接出错！"));
        EXPECT_EQ(boxes_[0].icon, vcl::BoxIcon::Error);
        EXPECT_EQ(boxes_[0].buttons, QStringList{"&Yes"});
        const QString cause = boxes_[1].text;
        EXPECT_FALSE(cause.isEmpty());
        EXPECT_EQ(boxes_[1].title, vcl::Application->Title());
        EXPECT_EQ(boxes_[1].icon, vcl::BoxIcon::Error);
        EXPECT_FALSE(form_->ADOConnection1->Connected());

        expectTimeShown();
        EXPECT_TRUE(form_->FlatComboBox1->Focused());
        EXPECT_EQ(form_->FlatComboBox1->ItemIndex(), -1);
        EXPECT_EQ(form_->FlatEdit7->Text(), utf8(kLayoutNote1));
        EXPECT_EQ(form_->FlatEdit8->Text(), "");

        save();
        ASSERT_EQ(boxes_.size(), 3u);
        EXPECT_EQ(boxes_[2].text, "ADOQuery2: Cannot perform this operation on a closed dataset.");

        for (int attempt = 0; attempt < 2; ++attempt) {
            closeWindow();
            ASSERT_EQ(boxes_.size(), 4u + attempt);
            EXPECT_EQ(boxes_.back().text, cause);
            EXPECT_TRUE(form_->window()->isVisible());
        }
        expectNoPasswordShown();
        EXPECT_EQ(QFile::exists(database_), hadFile);
        EXPECT_EQ(fileHash(), before);

        form_->Free();
        form_ = nullptr;
    }
}

TEST_F(NotesWindow, WithoutADatabaseAReceiptStillPrintsWithTheLayoutsNote)
{
    REQUIRE_CUPS(printtest::CupsState::Default);
    openWindow(true);
    ASSERT_EQ(boxes_.size(), 2u) << boxTexts().join('\n').toStdString();
    const int before = vcl::TPrinter::LastJobId();
    form_->FlatSpeedButton2Click(form_->FlatSpeedButton2);
    EXPECT_EQ(boxes_.size(), 2u) << boxTexts().join('\n').toStdString();
    ASSERT_NE(vcl::TPrinter::LastJobId(), before);
    const QString pdf = printtest::waitForJob(printtest::CupsState::Default, vcl::TPrinter::LastJobId());
    ASSERT_FALSE(pdf.isEmpty());
    const printtest::PdfPage page = printtest::readPdf(pdf).pages.value(0);
    EXPECT_TRUE(std::any_of(page.words.begin(), page.words.end(),
                            [](const printtest::Word& w) { return w.text == utf8(kLayoutNote1); }));
}

TEST_F(NotesWindow, AMissingSalesTableKeepsTheNotesFromLoadingAndTheWindowOpen)
{
    createDatabase(std::string(kBeizhu) + "row a b\n");
    openWindow();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].text.contains("xiaoshou")) << boxes_[0].text.toStdString();
    EXPECT_EQ(form_->FlatEdit7->Text(), utf8(kLayoutNote1));
    EXPECT_EQ(form_->FlatEdit8->Text(), "");
    EXPECT_EQ(form_->FlatComboBox1->ItemIndex(), -1);

    save();
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "ADOQuery2: Cannot perform this operation on a closed dataset.");
    closeWindow();
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(boxes_[2].text, boxes_[0].text);
    EXPECT_TRUE(form_->window()->isVisible());
    EXPECT_EQ(rows("beizhu"), (std::vector<Row>{{cell("a"), cell("b")}}));
}

TEST_F(NotesWindow, AMissingNotesTableIsReportedAndClosingStillEmptiesTheSales)
{
    createDatabase(std::string(kXiaoshou) + "row NULL 金卡 1001 50 \"2026-12-18 10:00:00\"\n");
    openWindow();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].text.contains("beizhu")) << boxes_[0].text.toStdString();
    EXPECT_EQ(form_->FlatEdit7->Text(), utf8(kLayoutNote1));
    EXPECT_TRUE(form_->ADOQuery1->Active());

    save();
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "ADOQuery2: Cannot perform this operation on a closed dataset.");
    closeWindow();
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_FALSE(form_->window()->isVisible());
    EXPECT_TRUE(rows("xiaoshou").empty());
}

TEST_F(NotesWindow, AMissingNoteFieldIsNamedAndNothingIsStored)
{
    createDatabase("table beizhu\ncolumn 备注 Text 255\ncolumn 备注2 Text 255\nrow a b\n" + std::string(kXiaoshou));
    openWindow();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, utf8("ADOQuery2: Field '备注1' not found."));
    EXPECT_EQ(form_->FlatEdit7->Text(), utf8(kLayoutNote1));
    EXPECT_EQ(form_->FlatEdit8->Text(), "");

    save();
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, utf8("ADOQuery2: Field '备注1' not found."));
    EXPECT_EQ(rows("beizhu"), (std::vector<Row>{{cell("a"), cell("b")}}));
}

// Permission checks of this thread's file access as another user: the
// superuser can take that identity and give it back, and the operating system
// then refuses what that user may not do.
class FileSystemUser {
public:
    explicit FileSystemUser(uid_t uid, gid_t gid)
    {
        ::setfsgid(gid);
        ::setfsuid(uid);
        active_ = ::setfsuid(uid) == int(uid);
    }
    ~FileSystemUser()
    {
        ::setfsuid(0);
        ::setfsgid(0);
    }
    bool active() const { return active_; }

private:
    bool active_ = false;
};

constexpr uid_t kNobody = 65534;

// A refused save reports the database's message, keeps the query in edit mode
// with the values and stores nothing; once the file can be written, the next
// save stores them. `allowWrites` lifts whatever refused the first save.
void NotesWindow::expectRefusedSaveThenStored(const std::function<void()>& allowWrites)
{
    const std::vector<Row> loaded = rows("beizhu");
    form_->FlatEdit7->setText("changed");
    save();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_FALSE(boxes_[0].text.isEmpty());
    EXPECT_EQ(form_->ADOQuery2->State(), ado::TDataSetState::dsEdit);
    EXPECT_EQ(form_->ADOQuery2->FieldByName(utf8("备注1"))->AsString(), "changed");
    EXPECT_EQ(form_->ADOQuery2->FieldByName(utf8("备注2"))->AsString(), utf8("谢谢惠顾，欢迎再次光临！"));
    EXPECT_EQ(rows("beizhu"), loaded);

    allowWrites();
    save();
    EXPECT_EQ(boxes_.size(), 1u) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(form_->ADOQuery2->State(), ado::TDataSetState::dsBrowse);
    EXPECT_EQ(rows("beizhu"), (std::vector<Row>{{cell("changed"), cell("谢谢惠顾，欢迎再次光临！")}}));
}

TEST_F(NotesWindow, AReadOnlyFileRefusesTheSaveUntilItIsWritable)
{
    copyDefaultDatabase();
    std::optional<adotest::ReadOnlyFile> readOnly(std::in_place, database_);
    openWindow();
    ASSERT_TRUE(boxes_.empty()) << boxTexts().join('\n').toStdString();
    expectRefusedSaveThenStored([&] { readOnly.reset(); });
}

TEST_F(NotesWindow, AFileTheOperatorMayNotWriteRefusesTheSaveUntilWritesAreAllowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "taking another user's identity for file access needs the superuser";
    copyDefaultDatabase();
    // The file has its write bit, but for its owner only; the operator is another user.
    ASSERT_TRUE(QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(database_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    std::optional<FileSystemUser> operatorUser(std::in_place, kNobody, kNobody);
    ASSERT_TRUE(operatorUser->active());
    // Nor may the operator make a file in the folder; the saves need none.
    EXPECT_FALSE(QFile(dir_.file("probe")).open(QIODevice::WriteOnly));
    const auto entries = [this] {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const QStringList before = entries();
    openWindow();
    ASSERT_TRUE(boxes_.empty()) << boxTexts().join('\n').toStdString();
    expectRefusedSaveThenStored([&] {
        operatorUser.reset();
        ASSERT_TRUE(QFile::setPermissions(database_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                                         QFile::WriteOther));
        operatorUser.emplace(kNobody, kNobody);
    });
    save();
    EXPECT_EQ(boxes_.size(), 1u) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(entries(), before);
}

// Another process holding the database's lock, as a second copy of the
// program or a backup tool would: a child that takes it and keeps it.
class LockHolder {
public:
    explicit LockHolder(const QString& file)
    {
        // The child of a process with threads may only make system calls: a
        // lock another thread held at the fork stays held in the child, so
        // whatever allocates is done before it.
        const QByteArray path = QFile::encodeName(file);
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            const int fd = ::open(path.constData(), O_RDONLY);
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)::write(ready[1], &ok, 1);
            for (;;)
                ::pause();
        }
        // Only the child keeps the writing end, so a child that dies before
        // it answers (or none at all) ends the read instead of blocking it.
        ::close(ready[1]);
        char ok = 'n';
        while (pid_ > 0 && ::read(ready[0], &ok, 1) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
        held_ = ok == 'y';
    }
    ~LockHolder()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// A lock held elsewhere is waited for a few seconds, then the operation
// fails with Jet's message along the window's usual paths: at start-up the
// one box and the window comes up; a save reports it and keeps the edit; a
// close reports it and the window stays open. Once the lock is gone, both work.
TEST_F(NotesWindow, ALockHeldByAnotherProcessIsWaitedForABoundedTimeAndReported)
{
    createDatabase(std::string(kBeizhu) + "row a b\n" + kXiaoshou + "row NULL 金卡 1001 50 \"2026-12-18 10:00:00\"\n");
    const QString inUse = QStringLiteral("Could not use '%1'; file already in use.").arg(database_);
    {
        LockHolder other(database_);
        ASSERT_TRUE(other.held());
        const auto start = std::chrono::steady_clock::now();
        openWindow();
        const auto waited = std::chrono::steady_clock::now() - start;
        // The connect at creation and the query's second try at show each wait once.
        EXPECT_LT(waited, 2 * jet::kLockWait + std::chrono::seconds(3));
        ASSERT_EQ(boxes_.size(), 2u) << boxTexts().join('\n').toStdString();
        EXPECT_EQ(boxes_[0].text, utf8("提示：数据库连接出错！"));
        EXPECT_EQ(boxes_[1].text, inUse);
        EXPECT_TRUE(form_->window()->isVisible());
        EXPECT_EQ(form_->FlatEdit7->Text(), utf8(kLayoutNote1));
    }
    form_->Free();
    form_ = nullptr;
    boxes_.clear();

    openWindow();
    ASSERT_TRUE(boxes_.empty()) << boxTexts().join('\n').toStdString();
    {
        LockHolder other(database_);
        ASSERT_TRUE(other.held());
        form_->FlatEdit7->setText("while locked");
        save();
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, inUse);
        EXPECT_EQ(form_->ADOQuery2->State(), ado::TDataSetState::dsEdit);
        closeWindow();
        ASSERT_EQ(boxes_.size(), 2u);
        EXPECT_EQ(boxes_[1].text, inUse);
        EXPECT_TRUE(form_->window()->isVisible());
    }
    EXPECT_EQ(rows("beizhu"), (std::vector<Row>{{cell("a"), cell("b")}}));
    EXPECT_EQ(rows("xiaoshou").size(), 1u);
    save();
    closeWindow();
    EXPECT_EQ(boxes_.size(), 2u) << boxTexts().join('\n').toStdString();
    EXPECT_FALSE(form_->window()->isVisible());
    EXPECT_EQ(rows("beizhu"), (std::vector<Row>{{cell("while locked"), cell("b")}}));
    EXPECT_TRUE(rows("xiaoshou").empty());
}

// data.mdb deleted while the window is open: saves and the close say so and
// write nothing, not even to the old file, which a second name keeps here.
TEST_F(NotesWindow, ADeletedDatabaseIsReportedAndTheOldFileGetsNothing)
{
    createDatabase(std::string(kBeizhu) + "row a b\n" + kXiaoshou + "row NULL 金卡 1001 50 \"2026-12-18 10:00:00\"\n");
    openWindow();
    ASSERT_TRUE(boxes_.empty()) << boxTexts().join('\n').toStdString();
    const QString kept = dir_.file("kept.mdb");
    ASSERT_EQ(::link(QFile::encodeName(database_).constData(), QFile::encodeName(kept).constData()), 0);
    ASSERT_TRUE(QFile::remove(database_));
    const QByteArray before = [&] {
        QFile f(kept);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
    }();

    const QString gone = QStringLiteral("Could not find file '%1'.").arg(database_);
    form_->FlatEdit7->setText("typed");
    save();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, gone);
    closeWindow();
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, gone);
    EXPECT_TRUE(form_->window()->isVisible());
    EXPECT_FALSE(QFile::exists(database_));
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), before);
    EXPECT_EQ(adotest::mdbExport(kept, "xiaoshou").size(), 1u);
}

// data.mdb renamed over while the window is open (a restore, a sync tool):
// the notes go into the file the path names now, and the close empties that
// one; the old file is left as it was.
TEST_F(NotesWindow, ADatabaseRenamedOverWhileOpenGetsTheNotesAndIsEmptiedAtClose)
{
    const std::string xiaoshou = std::string(kXiaoshou) + "row NULL 金卡 1001 50 \"2026-12-18 10:00:00\"\n";
    createDatabase(std::string(kBeizhu) + "row a b\n" + xiaoshou);
    openWindow();
    ASSERT_TRUE(boxes_.empty()) << boxTexts().join('\n').toStdString();

    const QString old = dir_.file("old.mdb");
    ASSERT_EQ(::link(QFile::encodeName(database_).constData(), QFile::encodeName(old).constData()), 0);
    const QString restored = dir_.file("restored.mdb");
    {
        const QString keep = database_;
        database_ = restored;
        createDatabase(std::string(kBeizhu) + "row restored copy\n" + xiaoshou +
                       "row NULL 银卡 1002 20 \"2026-12-18 10:05:00\"\n");
        database_ = keep;
    }
    ASSERT_EQ(::rename(QFile::encodeName(restored).constData(), QFile::encodeName(database_).constData()), 0);

    form_->FlatEdit7->setText("typed");
    save();
    EXPECT_TRUE(boxes_.empty()) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(rows("beizhu"), (std::vector<Row>{{cell("typed"), cell("b")}}));
    closeWindow();
    EXPECT_TRUE(boxes_.empty()) << boxTexts().join('\n').toStdString();
    EXPECT_FALSE(form_->window()->isVisible());
    EXPECT_TRUE(rows("xiaoshou").empty());
    EXPECT_EQ(adotest::mdbExport(old, "beizhu"), (std::vector<Row>{{cell("a"), cell("b")}}));
    EXPECT_EQ(adotest::mdbExport(old, "xiaoshou").size(), 1u);
}

}  // namespace
