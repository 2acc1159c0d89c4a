// The messages between the program and a query worker: every field of a job and an answer
// survives the trip, frames come out whole however the bytes arrive, and garbage on the
// pipe is refused instead of read as a message.

#include "query/WorkerProtocol.h"
#include "util/SdmError.h"

#include <QCborArray>
#include <QtEndian>
#include <QtTest>

using namespace sdm;

namespace {

// Every field of the record set to a value that differs from its default and from the
// other fields, so that a field the codec forgets shows up as a difference.
TIssa everyFieldSet()
{
    TIssa r;
    r.PhoneID = 17;
    r.LicSchet = QStringLiteral("ЛС 1");
    r.Contract = QStringLiteral("Д-2");
    r.Alias = QStringLiteral("мама");
    r.UserName = QStringLiteral("Иван");
    r.PhoneNumber = QStringLiteral("9001234567");
    r.PhoneReal = QStringLiteral("+7 900 123-45-67");
    r.TarifPlan = QStringLiteral("Всё");
    r.BlockStatus = QStringLiteral("Активный");
    r.AnyString = QStringLiteral("любая");
    // The balance is negative, and each money field holds a different raw value, so two fields
    // swapped in the codec would not compare equal.
    r.Balance = Money::fromRaw(-1234567);
    r.Balance2 = Money::fromRaw(2);
    r.Balance3 = Money::fromRaw(3);
    r.SpendBalance = Money::fromRaw(4);
    // The largest qint64 cannot be held exactly by a double, so a codec that passed money through
    // a double would change this value.
    r.KreditLimit = Money::fromRaw(std::numeric_limits<qint64>::max());
    r.UslugiOn = QStringLiteral("u1");
    // The text holds a line break that the round trip must keep.
    r.UslugiOnText = QStringLiteral("u2\nu3");
    r.BalanceRUB = 1.5;
    r.Currenc = QStringLiteral("руб");
    r.Average = 2.25;
    // 0.1 has no exact binary form; the compare uses ==, so the decoded double must have the same
    // bits.
    r.RealAverage = 0.1;
    r.TurnOff = 5;
    r.TurnOffStr = QStringLiteral("5 дн.");
    r.CalcTurnOff = 6;
    r.Recomend = 7.75;
    r.SMS = 8;
    r.SMS_USD = 9.5;
    r.SMS_RUB = 10.5;
    r.Minutes = 11;
    r.MinDelta = 12.5;
    r.MinDeltaQuery = 13.5;
    r.MinAverage = 14.5;
    r.SpendMin = 15.5;
    r.Seconds = 16;
    r.MinSonet = 17.5;
    r.MinLocal = 18.5;
    r.JeansExpired = 19;
    r.BeeExpired = QStringLiteral("01.01.2027");
    r.BalDelta = -20.5;
    r.BalDeltaQuery = -21.5;
    r.NoChangeDays = 22;
    r.ObPlat = 23.5;
    r.Internet = 24.5;
    r.InternetUSD = 25.5;
    r.InternetRUB = 26.5;
    r.USDRate = 27.5;
    // A value with nine decimal places, compared with ==, so any rounding on the way shows up as a
    // difference.
    r.LastQueryTime = 46000.123456789;
    r.Success = true;
    // The message holds quotes, which the encoding must keep as text.
    r.ErrorMsg = QStringLiteral("ошибка \"в кавычках\"");
    // The middle page is an empty string, so both the list length and the empty entry must
    // survive.
    r.Pages = {QStringLiteral("<html>1</html>"), QString(), QStringLiteral("<!-- x -->")};
    r.RequestState = RequestFailedUser;
    return r;
}

void compareRecords(const TIssa &a, const TIssa &b)
{
// The macro turns the field name into the failure text, so a difference names its field. A field
// added to TIssa must also be added here and in everyFieldSet, or the round trip never checks it.
// A failed check returns from this helper only; the test is marked failed and the caller goes on.
#define SDM_CMP(f) QVERIFY2(a.f == b.f, #f)
    SDM_CMP(PhoneID);
    SDM_CMP(LicSchet);
    SDM_CMP(Contract);
    SDM_CMP(Alias);
    SDM_CMP(UserName);
    SDM_CMP(PhoneNumber);
    SDM_CMP(PhoneReal);
    SDM_CMP(TarifPlan);
    SDM_CMP(BlockStatus);
    SDM_CMP(AnyString);
    SDM_CMP(Balance);
    SDM_CMP(Balance2);
    SDM_CMP(Balance3);
    SDM_CMP(SpendBalance);
    SDM_CMP(KreditLimit);
    SDM_CMP(UslugiOn);
    SDM_CMP(UslugiOnText);
    SDM_CMP(BalanceRUB);
    SDM_CMP(Currenc);
    SDM_CMP(Average);
    SDM_CMP(RealAverage);
    SDM_CMP(TurnOff);
    SDM_CMP(TurnOffStr);
    SDM_CMP(CalcTurnOff);
    SDM_CMP(Recomend);
    SDM_CMP(SMS);
    SDM_CMP(SMS_USD);
    SDM_CMP(SMS_RUB);
    SDM_CMP(Minutes);
    SDM_CMP(MinDelta);
    SDM_CMP(MinDeltaQuery);
    SDM_CMP(MinAverage);
    SDM_CMP(SpendMin);
    SDM_CMP(Seconds);
    SDM_CMP(MinSonet);
    SDM_CMP(MinLocal);
    SDM_CMP(JeansExpired);
    SDM_CMP(BeeExpired);
    SDM_CMP(BalDelta);
    SDM_CMP(BalDeltaQuery);
    SDM_CMP(NoChangeDays);
    SDM_CMP(ObPlat);
    SDM_CMP(Internet);
    SDM_CMP(InternetUSD);
    SDM_CMP(InternetRUB);
    SDM_CMP(USDRate);
    SDM_CMP(LastQueryTime);
    SDM_CMP(Success);
    SDM_CMP(ErrorMsg);
    SDM_CMP(Pages);
    SDM_CMP(RequestState);
#undef SDM_CMP
}

QueryJob fullJob()
{
    QueryJob job;
    // The id is wider than 32 bits, so a codec that narrowed it would lose the top bits.
    job.id = 0x1234567890ULL;
    // 1310 is the row count the workbook tests below also use for a full list.
    job.n = 1310;
    job.pauseMs = 500;
    job.record = everyFieldSet();
    job.row.Number = QStringLiteral("9001234567 #01");
    // The password holds a double quote, an apostrophe, a backslash and a control character, each
    // of which a text encoding might alter.
    job.row.Password = QStringLiteral("p\"a's\\s\u0001");
    job.row.Region = QStringLiteral("Custom");
    job.row.Alias = QStringLiteral("дача");
    job.row.Monitor = true;
    job.row.TrayShow = true;
    job.row.Custom.URL = QStringLiteral("https://op.example/q");
    job.row.Custom.QueryString = QStringLiteral("l=[login]&p=[password]");
    job.row.Custom.UseGet = true;
    // Each of the five groups mixes its two flags and three strings differently, so two members
    // swapped in the codec would show.
    job.row.Custom.Balance = {true, true, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("(\\d+)")};
    job.row.Custom.Internet = {true, false, QStringLiteral("c"), QStringLiteral("d"), QString()};
    job.row.Custom.Minutes = {false, true, QString(), QString(), QStringLiteral("m")};
    job.row.Custom.Expired = {true, false, QStringLiteral("e"), QStringLiteral("f"), QString()};
    job.row.Custom.AnyStr = {true, true, QString(), QString(), QStringLiteral("s")};
    TExSetupPhone &x = job.row.ExSetup;
    x.Individual = true;
    x.BalanceLessThen = 50.5;
    x.TurnOffLessThen = 3;
    x.PauseBeforeRequest = 7;
    // The "#13#10" here is plain text, not a line break, and must come back as the same text.
    x.PhoneDescription = QStringLiteral("строка#13#10строка");
    x.Indication = QStringLiteral("!");
    x.IndicColor = 0xFF00FF;
    x.IndividAverage = true;
    x.CalcAverageDays = true;
    x.AverageDays = 9;
    x.CalcAverageBegin = true;
    x.AverageBegin = 10;
    // 65535, the largest 16-bit unsigned value, shows whether the field is narrowed on the way.
    x.BalanceNotChangedMoreThen = 65535;
    x.MultDiv = true;
    x.mdOperation = 2;
    x.mdConstant = 0.25;
    x.AddUrl = QStringLiteral("https://lk.example/");
    x.ShowInBallon = 3;
    x.IgnoreAutoRequest = true;
    x.IgnoreZerroIsError = true;
    x.IgnoreForTotalSumm = true;
    x.IgnoreForMinBalanceInTray = true;
    job.servicesDue = true;
    job.infoWindowVisible = true;
    // The options text keeps CR LF line ends, which the trip must not change.
    job.options = QStringLiteral("[Connection]\r\nTimeOutMinutes=3\r\n");
    return job;
}

// Runs the bytes through a reader in pieces of `chunk` bytes and collects the messages.
QVector<QCborMap> readAll(const QByteArray &bytes, int chunk, FrameReader &reader)
{
    // Appends the bytes in pieces and, after each piece, takes every message the reader can
    // complete, so a frame split over pieces only comes out once its last byte has arrived.
    QVector<QCborMap> out;
    for (int i = 0; i < bytes.size(); i += chunk) {
        reader.append(bytes.mid(i, chunk));
        while (auto m = reader.next())
            out << *m;
    }
    return out;
}

// Writes the body's size as a four-byte big-endian length, then the body, with no check on the
// body, so tests can build frames encodeFrame would never produce.
QByteArray rawFrame(const QByteArray &body)
{
    // The four bytes are left uninitialized because qToBigEndian writes all of them on the next
    // line.
    QByteArray f(4, Qt::Uninitialized);
    qToBigEndian(quint32(body.size()), f.data());
    return f + body;
}

} // namespace

class TestWorkerProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void jobKeepsEveryField()
    {
        const QueryJob job = fullJob();
        FrameReader reader;
        // A piece of 1 << 20 bytes holds the whole frame, so it arrives in one append.
        const QVector<QCborMap> got = readAll(encodeFrame(encodeJob(job)), 1 << 20, reader);
        QCOMPARE(got.size(), 1);
        const QueryJob back = decodeJob(got.first());
        QCOMPARE(back.id, job.id);
        QCOMPARE(back.n, job.n);
        QCOMPARE(back.pauseMs, job.pauseMs);
        compareRecords(back.record, job.record);
        // The row is compared whole and then its Custom and ExSetup parts separately, so a failure
        // narrows down where the difference is.
        QVERIFY(back.row == job.row);
        QVERIFY(back.row.Custom == job.row.Custom);
        QVERIFY(back.row.ExSetup == job.row.ExSetup);
        QCOMPARE(back.servicesDue, true);
        QCOMPARE(back.infoWindowVisible, true);
        QCOMPARE(back.options, job.options);
    }

    void answerKeepsEveryField()
    {
        QueryAnswer a;
        a.id = 42;
        a.n = 3;
        a.record = everyFieldSet();
        a.errors = {QStringLiteral("первая"), QStringLiteral("вторая")};
        a.services = {{QStringLiteral("9001234567"), QStringLiteral("Услуга 1\nУслуга 2"), 46000.5}};
        a.optionWrites = {{QStringLiteral("Pelorin"), QStringLiteral("CompanyMessage"), QStringLiteral("Новый тариф")}};
        a.messages = {{QStringLiteral("Сообщение"), QStringLiteral("Текст\nв две строки")}};
        a.loadedPages = 7;
        a.siteSilent = true;
        FrameReader reader;
        const QVector<QCborMap> got = readAll(encodeFrame(encodeAnswer(a)), 1 << 20, reader);
        QCOMPARE(got.size(), 1);
        const QueryAnswer back = decodeAnswer(got.first());
        QCOMPARE(back.id, a.id);
        QCOMPARE(back.n, a.n);
        compareRecords(back.record, a.record);
        QCOMPARE(back.errors, a.errors);
        QCOMPARE(back.services.size(), 1);
        QCOMPARE(back.services[0].login, a.services[0].login);
        QCOMPARE(back.services[0].text, a.services[0].text);
        QCOMPARE(back.services[0].time, a.services[0].time);
        QCOMPARE(back.optionWrites.size(), 1);
        QCOMPARE(back.optionWrites[0].section, a.optionWrites[0].section);
        QCOMPARE(back.optionWrites[0].key, a.optionWrites[0].key);
        QCOMPARE(back.optionWrites[0].value, a.optionWrites[0].value);
        QCOMPARE(back.messages.size(), 1);
        QCOMPARE(back.messages[0].title, a.messages[0].title);
        QCOMPARE(back.messages[0].text, a.messages[0].text);
        QCOMPARE(back.loadedPages, 7);
        QVERIFY(back.siteSilent);
    }

    // What a query changed in the options goes back to the program, and nothing else.
    void changedOptionsAreTheNewAndDifferentValues()
    {
        IniFile before;
        // Two sections in CR LF text; the copy below starts with the same content.
        before.setText(QStringLiteral("[Connection]\r\nTimeOutMinutes=5\r\n[Pelorin]\r\nCompanyMessage=старое\r\n"));
        IniFile after = before;
        // Two identical option sets give no writes.
        QVERIFY(ChangedOptions(before, after).isEmpty());
        after.writeString(QStringLiteral("Pelorin"), QStringLiteral("CompanyMessage"), QStringLiteral("новое"));
        // The three writes change one value, add a key under a section name in different case and
        // write a value equal to the old one. Only the first two are reported, in that order; the
        // unchanged value is left out.
        after.writeString(QStringLiteral("pelorin"), QStringLiteral("NewUrl"), QStringLiteral("abc"));
        after.writeString(QStringLiteral("Connection"), QStringLiteral("TimeOutMinutes"), QStringLiteral("5"));
        const QVector<OptionWrite> w = ChangedOptions(before, after);
        QCOMPARE(w.size(), 2);
        QCOMPARE(w[0].key, QStringLiteral("CompanyMessage"));
        QCOMPARE(w[0].value, QStringLiteral("новое"));
        QCOMPARE(w[1].key, QStringLiteral("NewUrl"));
        // The section is compared in lower case, so the test does not fix which spelling of the
        // name is reported.
        QCOMPARE(w[1].section.toLower(), QStringLiteral("pelorin"));
    }

    // A pipe delivers bytes in whatever pieces it likes: one byte at a time, or several
    // frames and a half in one read.
    void framesComeOutWholeAndInOrder_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("byte by byte") << 1;
        // Seven-byte pieces cut both the four-byte length headers and the bodies at changing
        // places.
        QTest::newRow("odd pieces") << 7;
        QTest::newRow("all at once") << (1 << 20);
    }
    void framesComeOutWholeAndInOrder()
    {
        QFETCH(int, chunk);
        QByteArray bytes;
        // Three short log messages come before a full job, so small and large frames follow each
        // other in one stream.
        for (int i = 0; i < 3; ++i) {
            QCborMap m = message(QStringLiteral("log"));
            m.insert(QStringLiteral("line"), QStringLiteral("строка %1").arg(i));
            bytes += encodeFrame(m);
        }
        bytes += encodeFrame(encodeJob(fullJob()));
        FrameReader reader;
        const QVector<QCborMap> got = readAll(bytes, chunk, reader);
        QVERIFY2(!reader.failed(), qPrintable(reader.error()));
        QCOMPARE(got.size(), 4);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(got[i].value(QStringLiteral("line")).toString(), QStringLiteral("строка %1").arg(i));
        QCOMPARE(messageType(got[3]), QStringLiteral("job"));
        // Nothing is left pending after the last frame, so no bytes were held back or counted
        // twice.
        QCOMPARE(reader.pending(), 0);
    }

    void garbageIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QCborMap otherVersion = message(QStringLiteral("answer"));
        // The version is one above the program's own, so only the version differs from a valid
        // answer.
        otherVersion.insert(QStringLiteral("v"), kWorkerProtocolVersion + 1);
        QCborMap noVersion;
        noVersion.insert(QStringLiteral("type"), QStringLiteral("answer"));
        QTest::newRow("text on stdout") << QByteArray("Segmentation fault (core dumped)\n");
        // The length field is overwritten with a far larger value than the bytes behind it, so the
        // reader must refuse it from the header alone.
        QTest::newRow("frame too long") << rawFrame(QByteArray()).replace(0, 4, QByteArray("\x7f\xff\xff\xff", 4));
        QTest::newRow("no CBOR") << rawFrame(QByteArray("\xff\xff\xff", 3));
        QTest::newRow("CBOR, no map") << rawFrame(QCborValue(QStringLiteral("answer")).toCbor());
        QTest::newRow("another version") << encodeFrame(otherVersion);
        // Built by hand without message(), so the map has a type but no version key.
        QTest::newRow("no version") << rawFrame(QCborValue(noVersion).toCbor());
    }
    void garbageIsRefused()
    {
        QFETCH(QByteArray, bytes);
        FrameReader reader;
        // A good frame after the garbage must not be read either: the stream is lost.
        const QVector<QCborMap> got = readAll(bytes + encodeFrame(encodeAnswer({})), 1 << 20, reader);
        QVERIFY(got.isEmpty());
        QVERIFY(reader.failed());
        QVERIFY(!reader.error().isEmpty());
    }

    // A frame within the length limit can still cost far more memory than its bytes when it
    // is read as values: every item of a container is a value of its own.
    void framesBeyondTheCapsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // {"v": 1, "type": "answer", "x": ...}
        const QByteArray head = QByteArray::fromHex("a3617601647479706566616e737765726178");
        // The frame is small in bytes while the array declares two million items, each a one-byte
        // empty array.
        QByteArray many = head + QByteArray("\x9a", 1);
        many += char(0x00) + QByteArray("\x1e\x84\x80", 3); // 2,000,000 items
        many += QByteArray(2000000, char(0x80));
        QTest::newRow("two million empty arrays") << rawFrame(many) << "больше 100000 элементов";
        QTest::newRow("items of unknown count")
            << rawFrame(head + '\x9f' + QByteArray(100001, char(0x80)) + '\xff') << "больше 100000 элементов";
        QTest::newRow("a map of many keys")
            << rawFrame(head + QByteArray("\xba\x00\x01\x86\xa1", 5) + QByteArray(2 * 100001, char(0x00)))
            << "больше 100000 элементов";
        QTest::newRow("arrays in arrays")
            << rawFrame(head + QByteArray(40, char(0x81)) + char(0x80)) << "вложенность больше 16";
        QByteArray maps; // {0: {0: ... 0}}
        for (int i = 0; i < 20; ++i)
            maps += QByteArray::fromHex("a100");
        // Twenty maps nested inside a tagged value, so the nesting count must go through tags as
        // well.
        QTest::newRow("maps in a tagged value") << rawFrame(head + '\xc1' + maps + '\x00') << "вложенность больше 16";
    }
    void framesBeyondTheCapsAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        FrameReader reader;
        // A valid answer follows the bad frame, and nothing at all may come out.
        const QVector<QCborMap> got = readAll(bytes + encodeFrame(encodeAnswer({})), 1 << 20, reader);
        QVERIFY(got.isEmpty());
        QVERIFY(reader.failed());
        QVERIFY2(reader.error().contains(error), qPrintable(reader.error()));
    }

    void badFieldsAreErrors_data()
    {
        QTest::addColumn<QString>("path"); // field to spoil: "key" or "map.key"
        QTest::addColumn<QCborValue>("value");
        QTest::addColumn<QString>("mentions");
        // A row number must be at least 1 and at most kMaxPhones; 0 and kMaxPhones + 1 are both
        // refused.
        QTest::newRow("row 0") << "n" << QCborValue(0) << "job.n";
        QTest::newRow("row beyond the list") << "n" << QCborValue(kMaxPhones + 1) << "job.n";
        QTest::newRow("id as text") << "id" << QCborValue(QStringLiteral("1")) << "job.id";
        QTest::newRow("balance as text") << "record.Balance" << QCborValue(QStringLiteral("10")) << "record.Balance";
        // 256 is refused for the request state, and the error names the field.
        QTest::newRow("state out of range") << "record.RequestState" << QCborValue(256) << "record.RequestState";
        QTest::newRow("pages not strings") << "record.Pages" << QCborValue(QCborArray{1, 2}) << "record.Pages";
        // Errors for fields of the row carry the path from the job down, as job.row.Password.
        QTest::newRow("password as number") << "row.Password" << QCborValue(5) << "job.row.Password";
        QTest::newRow("flag as number") << "row.Monitor" << QCborValue(1) << "job.row.Monitor";
    }
    void badFieldsAreErrors()
    {
        QFETCH(QString, path);
        QFETCH(QCborValue, value);
        QFETCH(QString, mentions);
        // Starts from a complete valid job and spoils one field, so the error can only come from
        // that field.
        QCborMap m = encodeJob(fullJob());
        const QStringList parts = path.split(QLatin1Char('.'));
        if (parts.size() == 1) {
            m.insert(parts[0], value);
        } else {
            // The inner map is taken as a copy, changed and put back, because value() does not
            // give a reference into the outer map.
            QCborMap inner = m.value(parts[0]).toMap();
            inner.insert(parts[1], value);
            m.insert(parts[0], inner);
        }
        try {
            // decodeJob must throw SdmError; reaching QFAIL means the spoilt job was accepted.
            decodeJob(m);
            QFAIL("a spoilt job was read");
        } catch (const SdmError &e) {
            QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
        }
    }

    // The other side may be a little newer or older within one version.
    void unknownKeysIgnoredMissingKeysDefault()
    {
        // message() builds the type and version keys; one unknown key is added at the top level
        // and one inside the record.
        QCborMap m = message(QStringLiteral("job"));
        m.insert(QStringLiteral("id"), 5);
        m.insert(QStringLiteral("n"), 2);
        m.insert(QStringLiteral("somethingNew"), QStringLiteral("x"));
        QCborMap record;
        record.insert(QStringLiteral("Alias"), QStringLiteral("a"));
        record.insert(QStringLiteral("FieldOfTomorrow"), 1);
        m.insert(QStringLiteral("record"), record);
        const QueryJob job = decodeJob(m);
        QCOMPARE(job.n, 2);
        QCOMPARE(job.record.Alias, QStringLiteral("a"));
        // A missing balance decodes as the default Money, a missing row as empty strings and
        // default extended settings.
        QCOMPARE(job.record.Balance, Money());
        QCOMPARE(job.row.Password, QString());
        QVERIFY(job.row.ExSetup == TExSetupPhone());
    }

    // An answer is not accepted as a job even though its version matches, so the message type is
    // checked.
    void answerIsNotAJob() { QVERIFY_THROWS_EXCEPTION(SdmError, decodeJob(encodeAnswer({}))); }
};

QTEST_GUILESS_MAIN(TestWorkerProtocol)
#include "tst_workerprotocol.moc"
