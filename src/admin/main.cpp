// dorvos-admin: the supervisor's tool for what has no screen. It works on the database and the
// settings named by dorvos.txt / dorvos.ini in the current folder.
#include "data/cartoes.h"
#include "data/connection.h"
#include "data/copia.h"
#include "data/importacao.h"
#include "data/database.h"
#include "data/movimentos.h"
#include "data/definicoes.h"
#include "data/schema.h"
#include "data/relatorio.h"
#include "export/exporta_excel.h"
#include "labels/cartoes_etiquetas.h"
#include "labels/definicoes.h"
#include "labels/saida.h"
#include "reports/relatorio_ficheiros.h"
#include "platform/runtime.h"
#include "platform/seqfile.h"
#include "platform/translations.h"
#include "settings/folders.h"
#include "settings/modulo.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Usage text for every command. main writes it to standard output with exit 0 for a lone --help,
// -h or help. It writes it to standard error with exit 2 when no arguments are given, or when a
// command handled after the early group has extra words; labels and "init --create" are the
// exceptions to that rule.
const char *const kHelp =
    "Uso: dorvos-admin <comando>\n"
    "\n"
    "Trabalha na base de dados e nas definições indicadas por dorvos.txt e dorvos.ini na pasta\n"
    "actual ([base] url em dorvos.ini = PostgreSQL; senão o ficheiro SQLite de dorvos.txt).\n"
    "\n"
    "Comandos:\n"
    "  init [--create]  Cria as tabelas (cartões, prémios, movimentos, definições). Em SQLite cria o ficheiro se não\n"
    "                   existir (ou estiver vazio) e aceita uma base SQLite sem tabelas; recusa\n"
    "                   um ficheiro que já tenha tabelas ou que não seja SQLite, sem lhe tocar.\n"
    "                   Em PostgreSQL cria as tabelas que faltem (a base tem de existir).\n"
    "                   Numa pasta sem dorvos.txt, num terminal, oferece-se para criar um (com a\n"
    "                   base de dados SQLite nesta pasta) e um dorvos.ini comentado; --create\n"
    "                   cria-os sem perguntar (o que já existir fica como está).\n"
    "  demo             Carrega dados de demonstração (20 cartões, 8 prémios). Só numa base\n"
    "                   sem cartões nem prémios: nunca apaga nem mistura dados.\n"
    "  check            Abre a base de dados e mostra onde está e quantos cartões, prémios e\n"
    "                   dorvos tem, e cada linha de dorvos.ini que não foi usada (ficheiro,\n"
    "                   linha, chave); termina com 1 se houver alguma.\n"
    "  upgrade          Actualiza uma base de dados de uma versão anterior para a actual, numa só\n"
    "                   transacção: acrescenta o registo de movimentos e escreve o saldo de\n"
    "                   abertura de cada cartão. Numa base já actual não altera nada.\n"
    "                   Leva também para a base de dados a palavra-chave e o código de acesso\n"
    "                   que versões anteriores guardavam em dorvos.ini; depois disso os de\n"
    "                   dorvos.ini são ignorados (cada linha levada ou ignorada é indicada).\n"
    "  verify           Confere cada cartão (saldo = soma dos seus movimentos) e cada prémio\n"
    "                   (saídas = saídas de abertura + resgates). Mostra cada diferença e termina\n"
    "                   com 1 se houver alguma.\n"
    "  history CÓDIGO [--from DATA] [--to DATA] [--xlsx FICHEIRO]\n"
    "                   Mostra os movimentos do cartão, do mais antigo ao mais recente (datas\n"
    "                   AAAA-MM-DD ou DD-MM-AAAA, em UTC, ambas incluídas); com --xlsx escreve-os\n"
    "                   também num livro de Excel.\n"
    "  backup DESTINO [--keep N]\n"
    "                   Copia a base de dados enquanto os balcões trabalham (SQLite: cópia em linha\n"
    "                   do motor; PostgreSQL: pg_dump em formato próprio). DESTINO é um ficheiro novo\n"
    "                   ou uma pasta, onde a cópia se chama dorvos-AAAAMMDD-HHMMSS (hora UTC). A cópia\n"
    "                   é aberta e conferida antes de se dar por feita: as suas contagens ficam ao\n"
    "                   lado das da base; uma cópia que não confira é apagada. Com --keep N ficam na\n"
    "                   pasta só as N cópias mais recentes feitas por este comando.\n"
    "  restore FICHEIRO [--yes]\n"
    "                   Repõe uma cópia: confere-a, guarda primeiro a base actual numa cópia ao lado\n"
    "                   (SQLite: ao lado da base; PostgreSQL: ao lado de FICHEIRO) e substitui os\n"
    "                   dados de uma só vez. Pede confirmação num terminal; senão exige --yes.\n"
    "  import cards|prizes FICHEIRO [--apply] [--update]\n"
    "                   Lê cartões (code, name, dorvos) ou prémios (description, dorvos, stock-outs)\n"
    "                   de um ficheiro CSV com cabeçalho (também Código, Nome, Dorvos, Descrição,\n"
    "                   Total de saídas), separado por vírgulas ou ponto e vírgula, em UTF-8 ou\n"
    "                   Windows-1252. Sem --apply só mostra o que faria. --apply importa tudo numa\n"
    "                   transacção, só se nenhuma linha for rejeitada. Os códigos que já existem\n"
    "                   ficam como estão, salvo com --update (substitui saldo e nome).\n"
    "  report --from DATA --to DATA [--by day|week|month] [--xlsx FICHEIRO] [--pdf FICHEIRO]\n"
    "                   Relatório do período (datas em UTC, ambas incluídas): dorvos creditados e\n"
    "                   resgatados por dia, semana (de segunda a domingo) ou mês (por omissão) e o\n"
    "                   saldo total de todos os cartões (o que a loja deve), com gráfico; os prémios\n"
    "                   resgatados; os 20 cartões com mais dorvos creditados; os cartões sem\n"
    "                   movimentos há 12 meses. Escreve-o num livro de Excel e/ou num PDF (pelo\n"
    "                   menos um dos dois). Um período sem movimentos dá um relatório com zeros.\n"
    "  set-password     Define a palavra-chave do supervisor.\n"
    "  set-access-code  Define o código de acesso da criação de cartões.\n"
    "                   Estes dois lêem o novo valor da entrada padrão (num terminal pedem-no\n"
    "                   duas vezes, sem o mostrar; senão lêem uma linha), recusam menos de 6\n"
    "                   caracteres e guardam só o seu hash na base de dados, onde todos os\n"
    "                   postos o lêem. Sem eles valem os valores de fábrica.\n"
    "  labels DE ATE [--pdf FICHEIRO]\n"
    "                   Imprime as etiquetas (código de barras, código e nome da loja) dos\n"
    "                   cartões com código entre DE e ATE (comparados como texto, como na\n"
    "                   listagem de cartões). Com --pdf grava-as em FICHEIRO; sem ele vão para\n"
    "                   onde vão as listagens. Tamanho, folha e simbologia: [etiquetas] em\n"
    "                   dorvos.ini (veja o README).\n"
    "  setup-demo       Prepara a pasta de início do ícone \"Dorvos — manutenção\" com uma base\n"
    "                   de demonstração: dorvos.txt e dorvos.ini em ~/.config/dorvos, a base e o\n"
    "                   ficheiro de troca em ~/.local/share/dorvos (pastas XDG). Recusa se já\n"
    "                   houver um dorvos.txt ou uma base nesses sítios, sem lhes tocar.\n"
    "  --version        Mostra a versão.\n"
    "  --help           Mostra esta ajuda.\n"
    "\n"
    "Termina com 0 em caso de sucesso, 1 se a operação falhar e 2 se o comando for inválido.\n";

// Process exit statuses that main and each command return: 0 on success, 1 when an operation
// raised an rt::RuntimeError or found problems, and 2 when the command line itself is wrong.
enum Exit { Ok = 0, Failed = 1, Usage = 2 };

// The folder of dorvos.txt / dorvos.ini: the current one, except while setup-demo fills its own.
QString g_folder;
// Every lookup of dorvos.txt and dorvos.ini goes through here. An empty g_folder means the current
// directory. setupDemo sets g_folder to the new start folder, so that the init and demo calls it
// makes read that folder's files instead.
QString folder() { return g_folder.isEmpty() ? QDir::currentPath() : g_folder; }

// Each line is flushed by std::endl, so results and messages on the two streams appear in the
// order they were written. err adds the program name, and both convert through toStdString
// (UTF-8).
void out(const QString &text) { std::cout << text.toStdString() << std::endl; }
void err(const QString &text) { std::cerr << "dorvos-admin: " << text.toStdString() << std::endl; }

// Every command says what dorvos.ini holds that is not used; check also lists the notes.
bool g_listNotes = false;

// Notices of kind Problem are always shown: on standard error as "aviso", or on standard output as
// "Aviso" once check has set g_listNotes. Every other kind of notice is shown only under check.
// location() calls this, so each command that opens the database reports what dorvos.ini holds.
void tellSettings(const startup::Settings &settings)
{
    for (const startup::SettingsNotice &n : settings.notices) {
        if (n.kind == startup::SettingsNotice::Kind::Problem)
            (g_listNotes ? out(QStringLiteral("Aviso: ") + n.describe()) : err(QStringLiteral("aviso: ") + n.describe()));
        else if (g_listNotes)
            out(QStringLiteral("Nota: ") + n.describe());
    }
}

// Finds the database, rereading the settings from disk on every call. A non-empty [base] url in
// dorvos.ini takes precedence, and dorvos.txt is then not needed at all. Otherwise dorvos.txt must
// exist in folder() and is loaded through loadConfiguration. When neither is present, FileNotFound
// is raised with the full path of the missing file.
data::Location location()
{
    const startup::Settings settings = startup::loadSettings(folder());
    tellSettings(settings);
    if (!settings.baseUrl.isEmpty()) {
        // The loaded settings go into the shared startup state before currentLocation is asked.
        // check and takeOverIniSecrets later read the settings from there.
        startup::geral().settings = settings;
        return data::currentLocation();
    }
    const QString txt = QDir(folder()).filePath(QStringLiteral("dorvos.txt"));
    if (!QFileInfo::exists(txt))
        rt::raise(rt::FileNotFound,
                  QStringLiteral("Não existe %1 (nem [base] url em dorvos.ini): não sei onde está a base de dados.")
                      .arg(QDir::toNativeSeparators(txt)));
    // Reached only once dorvos.txt is known to exist, so a missing file always gets the specific
    // message above.
    startup::loadConfiguration(folder());
    return data::currentLocation();
}

// check and demo work on a database that init made: a missing SQLite file says so.
data::Location existingDatabase()
{
    // Only the SQLite case is checked, because it has a local file. For example, a dorvos.txt
    // naming a file that was never created is refused here with the hint to run init, before any
    // database work. A server location is returned as it is.
    const data::Location where = location();
    if (where.engine == data::Engine::SQLite && !QFileInfo::exists(where.path))
        rt::raise(data::PathUnreachable, QStringLiteral("A base de dados %1 não existe. Cria-se com: dorvos-admin init")
                                             .arg(where.describe()));
    return where;
}

// On platforms other than Unix this always answers false. init therefore never asks its question
// there and needs --create.
bool stdinIsTerminal()
{
#ifdef Q_OS_UNIX
    return isatty(STDIN_FILENO);
#else
    return false;
#endif
}

// Declared ahead because init reads its answer with it, and it is defined further down beside the
// terminal code.
bool readLine(std::string &line);

// A new start folder: dorvos.txt naming a database beside it, and a commented dorvos.ini.
// Whichever already exists is kept as it is.
void createStartFiles()
{
    // Two independent steps. Each file is written only if absent, so a folder with dorvos.txt but
    // no dorvos.ini gains just the ini.
    const QDir dir(folder());
    const QString txt = dir.filePath(QStringLiteral("dorvos.txt"));
    if (!QFileInfo::exists(txt)) {
        // The first field of dorvos.txt, its last three letters replaced by "mdb", is the database.
        const QString database = dir.filePath(QStringLiteral("dorvos.mdb"));
        // Round-trips the path through Windows-1252. Any character that code page lacks, such as a
        // CJK ideograph in a folder name, comes back changed, so the comparison fails. Nothing is
        // written before this check.
        if (seqfile::decodeCp1252(seqfile::encodeCp1252(database)) != database)
            rt::raise(rt::InvalidCall,
                      QStringLiteral("O caminho %1 tem caracteres que dorvos.txt (Windows-1252) não guarda: "
                                     "use uma pasta com outro nome.")
                          .arg(QDir::toNativeSeparators(database)));
        // One record holding one field, the native path of dorvos.mdb beside dorvos.txt.
        seqfile::writeRecords(txt, {{QDir::toNativeSeparators(database)}});
        out(QStringLiteral("Criado %1 (base de dados: %2)").arg(QDir::toNativeSeparators(txt), QDir::toNativeSeparators(database)));
    }
    const QString ini = dir.filePath(QStringLiteral("dorvos.ini"));
    if (!QFileInfo::exists(ini)) {
        // The ini template's UTF-8 bytes are written through startup::writeOwnerOnly.
        startup::writeOwnerOnly(ini, startup::iniTemplate().toUtf8());
        out(QStringLiteral("Criado %1, com cada definição comentada").arg(QDir::toNativeSeparators(ini)));
    }
}

// Decides first whether start files are needed. A server url in dorvos.ini, or an existing
// dorvos.txt, skips all of that. Without --create, a non-terminal input raises FileNotFound and
// points to --create. A terminal input is asked instead, and a refusal returns 1 with nothing
// created. The database is then located and initialised, and each of initDatabase's three outcomes
// is reported with exit 0.
int init(bool create)
{
    const QString txt = QDir(folder()).filePath(QStringLiteral("dorvos.txt"));
    // loadSettings is called here only to see whether a url is set. Its notices are printed later,
    // by location().
    const bool server = !startup::loadSettings(folder()).baseUrl.isEmpty();
    if (!create && !server && !QFileInfo::exists(txt)) {
        const QString missing = QStringLiteral("Não existe %1 nesta pasta, e é ele que diz onde está a base de dados.")
                                    .arg(QDir::toNativeSeparators(txt));
        if (!stdinIsTerminal())
            rt::raise(rt::FileNotFound,
                      missing + QStringLiteral(" Para criar um, com a base de dados SQLite nesta pasta, e um "
                                               "dorvos.ini comentado: dorvos-admin init --create"));
        // The question goes to standard error, which keeps standard output for results. It is
        // flushed because no newline ends it.
        std::cerr << missing.toStdString() << "\n"
                  << QStringLiteral("Criar dorvos.txt para uma base de dados SQLite nesta pasta (%1) e um dorvos.ini "
                                    "comentado? [s/N] ")
                         .arg(QDir::toNativeSeparators(QDir(folder()).filePath(QStringLiteral("dorvos.mdb"))))
                         .toStdString()
                  << std::flush;
        std::string answer;
        // The answer is trimmed and lowercased, and only its first letter counts. " Sim" or "s"
        // accept; "n", an empty line or end of input refuse.
        if (!readLine(answer) || !QString::fromStdString(answer).trimmed().toLower().startsWith(QLatin1Char('s'))) {
            out(QStringLiteral("Nada foi criado."));
            return Failed;
        }
        create = true;
    }
    // create is true after a yes or with --create. createStartFiles keeps any file that already
    // exists.
    if (create)
        createStartFiles();
    // Runs after the start files are written, so location() finds the dorvos.txt just created.
    const data::Location where = location();
    switch (data::initDatabase(where)) {
    case data::InitResult::Created:
        out(QStringLiteral("Base de dados criada: %1").arg(where.describe()));
        break;
    case data::InitResult::Completed:
        out(QStringLiteral("Tabelas em falta criadas: %1").arg(where.describe()));
        break;
    case data::InitResult::AlreadyPresent:
        out(QStringLiteral("As tabelas já existem, nada foi alterado: %1").arg(where.describe()));
        break;
    }
    return Ok;
}

// One demo card row. A null nome is inserted as SQL NULL, not as an empty name.
struct DemoCard {
    const char *codigo;
    const char *nome; // nullptr: a card not yet named
    qint32 dorvos;
};
// One demo prize row: its description, its price in dorvos, and the value inserted into the saidas
// column.
struct DemoPrize {
    const char *descricao;
    qint32 dorvos;
    qint32 saidas;
};

// Twenty cards with codes 100001 to 100020 in order. Their balances run from 0 up to 1234567, and
// 100008 has no name.
const DemoCard kCards[] = {
    {"100001", "Ana Sofia Conceição", 1500},  {"100002", "João Gonçalves", 25},
    {"100003", "Inês Araújo", 0},             {"100004", "Sérgio Simões", 12350},
    {"100005", "Maria Adélia Leitão", 480},   {"100006", "Fátima Brandão", 40000},
    {"100007", "Luís Falcão", 7},             {"100008", nullptr, 0},
    {"100009", "Teresa Pinheiro", 3210},      {"100010", "Rui Magalhães", 150},
    {"100011", "Helena Guimarães", 99999},    {"100012", "Tomás Ribeiro", 800},
    {"100013", "Graça Montenegro", 2250},     {"100014", "António Sá", 60},
    {"100015", "Beatriz Lourenço", 1000},     {"100016", "Nuno Estêvão", 45210},
    {"100017", "Cláudia Assunção", 5},        {"100018", "José Maria Patrício", 18000},
    {"100019", "Leonor Sequeira", 325},       {"100020", "Conceição Brás", 1234567},
};

// Eight prizes. Their prices run from 0 to 40000, and two of them have 0 in saidas.
const DemoPrize kPrizes[] = {
    {"Íman de frigorífico", 0, 42},        {"Caneca de cerâmica", 1500, 12},
    {"Saco de compras reutilizável", 800, 30}, {"Vale de desconto de 5 €", 2500, 7},
    {"Toalha de praia", 6000, 3},          {"Cafeteira eléctrica", 12000, 1},
    {"Conjunto de tachos", 25000, 0},      {"Bicicleta de passeio", 40000, 0},
};

// The whole load runs inside one data::inTransaction callback. It checks the schema version, then
// refuses a database that has any card or any prize, then inserts the fixed rows and calls
// registarAberturas last. existingDatabase means a missing SQLite file is refused before a
// transaction starts.
int demo()
{
    const data::Location where = existingDatabase();
    data::inTransaction(where, [&](data::Connection &c) {
        // Runs before any count or insert, so a database on an older schema is stopped before rows
        // are written.
        data::exigirVersaoAtual(c);
        const qint64 cards = c.query(QStringLiteral("SELECT count(*) FROM cartões")).exec().scalar().toLongLong();
        const qint64 prizes = c.query(QStringLiteral("SELECT count(*) FROM prémios")).exec().scalar().toLongLong();
        // Either table being non-empty is enough to refuse. For example, 0 cards and 3 prizes
        // still stops the load, and the message carries both counts.
        if (cards > 0 || prizes > 0)
            rt::raise(data::TableExists,
                      QStringLiteral("A base de dados %1 já tem dados (%2 cartões, %3 prémios): a demonstração "
                                     "só se carrega numa base vazia.")
                          .arg(where.describe())
                          .arg(cards)
                          .arg(prizes));
        for (const DemoCard &card : kCards) {
            c.query(QStringLiteral("INSERT INTO cartões (Código, Nome, Dorvos) VALUES (?, ?, ?)"))
                .bind(QString::fromUtf8(card.codigo))
                .bind(card.nome ? QVariant(QString::fromUtf8(card.nome)) : QVariant(QMetaType::fromType<QString>()))
                .bind(card.dorvos)
                .exec();
        }
        for (const DemoPrize &prize : kPrizes) {
            c.query(QStringLiteral("INSERT INTO prémios (descrição, Dorvos, saidas) VALUES (?, ?, ?)"))
                .bind(QString::fromUtf8(prize.descricao))
                .bind(prize.dorvos)
                .bind(prize.saidas)
                .exec();
        }
        // Runs after every demo card and prize row exists, within the same callback.
        data::registarAberturas(c);
    });
    // The counts come from the arrays themselves (20 and 8), so editing the tables keeps the
    // message right.
    out(QStringLiteral("Demonstração carregada: %1 cartões e %2 prémios em %3")
            .arg(std::size(kCards))
            .arg(std::size(kPrizes))
            .arg(where.describe()));
    return Ok;
}

// Sentence subject shared by check's secret lines and by takeOverIniSecrets' messages.
QString secretName(data::Segredo which)
{
    return which == data::Segredo::PalavraChave ? QStringLiteral("A palavra-chave do supervisor")
                                                : QStringLiteral("O código de acesso da criação de cartões");
}

// Sets g_listNotes before opening the database, so every notice from dorvos.ini is printed to
// standard output. It prints the location and counts, then where each of the two secrets comes
// from. It exits 1 when the settings hold any problem, after the full report has been printed.
int check()
{
    g_listNotes = true;
    const data::Location where = existingDatabase();
    const data::Contagem n = data::contar(where);
    out(QStringLiteral("Base de dados: %1").arg(where.describe()));
    out(QStringLiteral("Cartões: %1").arg(n.cartoes));
    out(QStringLiteral("Prémios: %1").arg(n.premios));
    out(QStringLiteral("Dorvos nos cartões: %1").arg(n.dorvos));
    for (const data::Segredo which : {data::Segredo::PalavraChave, data::Segredo::CodigoCriacao}) {
        // The origin tells the three cases apart: the database's own hash, the factory value, or
        // otherwise a value still read from dorvos.ini.
        const data::HashSegredo h = data::hashDoSegredo(where, which, startup::geral().settings);
        const auto &ini = which == data::Segredo::PalavraChave ? startup::geral().settings.iniPassword
                                                               : startup::geral().settings.iniAccessCode;
        // A dorvos.ini line matters only when the database has no hash of its own. When the
        // database does, the line is reported as removable together with its line number and key.
        if (ini.present && h.origem == data::HashSegredo::Origem::Base)
            out(QStringLiteral("Nota: dorvos.ini, linha %1, [acesso] %2: ignorada, a base de dados tem o seu; pode "
                               "apagar a linha.")
                    .arg(ini.line)
                    .arg(data::chaveDoSegredo(which)));
        out(QStringLiteral("%1: %2").arg(secretName(which),
                                         h.origem == data::HashSegredo::Origem::Base ? QStringLiteral("definido na base de dados")
                                         : h.origem == data::HashSegredo::Origem::Fabrica
                                             ? QStringLiteral("o de fábrica")
                                             : QStringLiteral("ainda em dorvos.ini (execute dorvos-admin upgrade)")));
    }
    // Problems are counted on the shared settings stored while the database was located.
    const qsizetype problems = startup::geral().settings.problems().size();
    if (problems > 0) {
        out(QStringLiteral("dorvos.ini tem %1 valor(es) que não foram usados (ver os avisos acima).").arg(problems));
        return Failed;
    }
    return Ok;
}

void takeOverIniSecrets(const data::Location &where);

// The database upgrade is reported in one of three ways. Same version with indexes refreshed, same
// version with nothing changed, or a version step with the number of opening balances written.
// takeOverIniSecrets runs afterwards in all three cases, so a database that is already current
// still takes over secrets left in dorvos.ini.
int upgrade()
{
    const data::Location where = existingDatabase();
    const data::Atualizacao a = data::atualizarBase(where);
    if (a.de == a.para && a.indices)
        out(QStringLiteral("A base de dados já está na versão %1; os dados ficaram como estavam e os índices do relatório"
                           " foram actualizados: %2")
                .arg(a.para)
                .arg(where.describe()));
    else if (a.de == a.para)
        out(QStringLiteral("A base de dados já está na versão %1, nada foi alterado: %2").arg(a.para).arg(where.describe()));
    else
        out(QStringLiteral("Base de dados actualizada da versão %1 para a %2: %3 saldos de abertura registados em %4")
                .arg(a.de)
                .arg(a.para)
                .arg(a.aberturas)
                .arg(where.describe()));
    takeOverIniSecrets(where);
    return Ok;
}

// Prints one line for each card and each prize whose stored value disagrees, then a summary. A
// null balance or null saidas is printed as "nulo". The exit status is 1 when certo() says there
// is any difference.
int verify()
{
    const data::Location where = existingDatabase();
    const data::Verificacao v = data::verificar(where);
    for (const data::DivergenciaCartao &d : v.cartoesErrados)
        out(QStringLiteral("Cartão %1 (ID %2): saldo %3, soma dos movimentos %4")
                .arg(d.codigo)
                .arg(d.id)
                .arg(d.saldo ? QString::number(*d.saldo) : QStringLiteral("nulo"))
                .arg(d.soma));
    for (const data::DivergenciaPremio &d : v.premiosErrados)
        out(QStringLiteral("Prémio %1 (Id %2): saídas %3, abertura mais resgates %4")
                .arg(d.descricao)
                .arg(d.id)
                .arg(d.saidas ? QString::number(*d.saidas) : QStringLiteral("nulo"))
                .arg(d.soma));
    const QString summary = QStringLiteral("%1 cartões, %2 prémios, %3 movimentos, %4 dorvos")
                                .arg(v.cartoes)
                                .arg(v.premios)
                                .arg(v.movimentos)
                                .arg(v.dorvos);
    if (v.certo()) {
        out(QStringLiteral("Certo: %1.").arg(summary));
        return Ok;
    }
    out(QStringLiteral("Com diferenças (%1 cartões, %2 prémios): %3.")
            .arg(v.cartoesErrados.size())
            .arg(v.premiosErrados.size())
            .arg(summary));
    return Failed;
}

// Tries the three formats in order and keeps the first valid date. dd/MM/yyyy is also accepted,
// though the message names only the two dashed forms. An impossible day, such as the 31st of a
// 30-day month, parses as invalid in every format. Text matching no format raises InvalidCall,
// naming the option that carried it.
std::optional<QDate> parseDate(const QString &option, const QString &text)
{
    for (const char *format : {"yyyy-MM-dd", "dd-MM-yyyy", "dd/MM/yyyy"}) {
        const QDate d = QDate::fromString(text, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    rt::raise(rt::InvalidCall,
              QStringLiteral("Data inválida em %1: %2 (escreva AAAA-MM-DD ou DD-MM-AAAA).").arg(option, text));
}

// Adapts rows of text to ui::GridCells so that one table feeds both the terminal output and
// escreveLivro. The column count is taken from the first row, which is the header.
// QStringList::value gives an empty string where a row is shorter.
class TextTable : public ui::GridCells {
public:
    std::vector<QStringList> lines;
    int rows() const override { return int(lines.size()); }
    int cols() const override { return lines.empty() ? 0 : int(lines.front().size()); }
    QString text(int row, int col) const override { return lines.at(std::size_t(row)).value(col); }
};

// Returns Usage for a call that is not a history command at all.
int history(const QStringList &args)
{
    // history parses its arguments by hand. --from, --to and --xlsx each take the next word. The
    // first word not starting with "--" is the card code. A second code or an unknown option
    // returns 2; for example, "history 100001 extra" stops at "extra". A bad date raises during
    // parsing and exits 1.
    QString code, xlsx;
    std::optional<QDate> from, to;
    bool haveCode = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--from") || a == QLatin1String("--to") || a == QLatin1String("--xlsx")) {
            // An option given as the last word has no value, which is a usage error rather than a
            // failed operation.
            if (i + 1 >= args.size()) {
                err(QStringLiteral("falta o valor de %1 (veja dorvos-admin --help)").arg(a));
                return Usage;
            }
            const QString value = args[++i];
            if (a == QLatin1String("--from"))
                from = parseDate(a, value);
            else if (a == QLatin1String("--to"))
                to = parseDate(a, value);
            else
                xlsx = value;
        } else if (!haveCode && !a.startsWith(QLatin1String("--"))) {
            code = a;
            haveCode = true;
        } else {
            err(QStringLiteral("argumento inesperado: %1 (veja dorvos-admin --help)").arg(a));
            return Usage;
        }
    }
    if (!haveCode) {
        err(QStringLiteral("falta o código do cartão: dorvos-admin history CÓDIGO"));
        return Usage;
    }
    // Checked only when both dates are given; a single bound is passed on as it is.
    if (from && to && *from > *to)
        rt::raise(rt::InvalidCall, QStringLiteral("A data de --from (%1) é posterior à de --to (%2).")
                                       .arg(from->toString(Qt::ISODate), to->toString(Qt::ISODate)));

    // The database is opened only after the arguments are known to be valid.
    const data::Location where = existingDatabase();
    const data::Historico h = data::historicoDoCodigo(where, code, from, to);
    // An unknown code raises, giving exit 1 rather than an empty listing.
    if (!h.encontrado)
        rt::raise(data::NoCurrentRecord, QStringLiteral("Não há nenhum cartão com o código %1.").arg(code));

    TextTable table;
    table.lines.push_back(data::cabecalhoHistorico());
    for (const data::Movimento &m : h.movimentos)
        table.lines.push_back(data::linhaHistorico(m));

    // Columns padded to their widest text; the difference and balance right-aligned.
    std::vector<qsizetype> width(std::size_t(table.cols()), 0);
    for (const QStringList &line : table.lines)
        for (qsizetype c = 0; c < line.size(); ++c)
            width[std::size_t(c)] = std::max(width[std::size_t(c)], line[c].size());
    for (const QStringList &line : table.lines) {
        QStringList cells;
        for (qsizetype c = 0; c < line.size(); ++c) {
            const int w = int(width[std::size_t(c)]);
            // Columns 2 and 3 are right-justified so that the digits line up, and the others are
            // left-justified. trimmed() then drops the padding after the last column.
            cells << (c == 2 || c == 3 ? line[c].rightJustified(w) : line[c].leftJustified(w));
        }
        out(cells.join(QStringLiteral("  ")).trimmed());
    }
    out(QStringLiteral("%1 movimentos do cartão %2.").arg(h.movimentos.size()).arg(code));
    // The workbook gets the same table as the screen, header row included, and is written only
    // after the listing has been printed.
    if (!xlsx.isEmpty()) {
        exportacao::escreveLivro(table, xlsx);
        out(QStringLiteral("Livro escrito: %1").arg(QDir::toNativeSeparators(xlsx)));
    }
    return Ok;
}

// NewOnly makes open fail when the file already exists, so an existing file is never overwritten,
// even one that appeared after setupDemo's checks. A short write or a failed flush also raises,
// with the file's error text.
void writeNewFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(content) != content.size() || !file.flush())
        rt::raise(rt::PathFileAccess, QStringLiteral("Não foi possível escrever %1: %2")
                                          .arg(QDir::toNativeSeparators(path), file.errorString()));
}

// The desktop entry's start folder with a database of its own, in the user's XDG folders.
int setupDemo()
{
    const QString config = startup::desktopStartFolder();
    const QString data = startup::demoDataFolder();
    const QDir configDir(config), dataDir(data);
    const QString database = QDir::toNativeSeparators(dataDir.filePath(QStringLiteral("dorvos.mdb")));
    for (const QString &path : {configDir.filePath(QStringLiteral("dorvos.txt")), configDir.filePath(QStringLiteral("dorvos.ini")),
                                database}) {
        if (QFileInfo::exists(path))
            rt::raise(data::TableExists, QStringLiteral("Já existe %1: nada foi alterado. Para começar de novo, "
                                                        "apague-o (ou mude-lhe o nome) e repita.")
                                             .arg(QDir::toNativeSeparators(path)));
    }
    // dorvos.txt is read in the Windows code page: a path it cannot hold would name another file.
    if (seqfile::decodeCp1252(seqfile::encodeCp1252(database)) != database)
        rt::raise(rt::PathFileAccess, QStringLiteral("O caminho %1 tem letras que dorvos.txt não guarda (Windows-1252); "
                                                     "prepare a pasta de início à mão.")
                                          .arg(database));
    for (const QString &dir : {config, data}) {
        if (!QDir().mkpath(dir))
            rt::raise(rt::PathNotFound, QStringLiteral("Não foi possível criar a pasta %1").arg(QDir::toNativeSeparators(dir)));
    }
    // The record is formatted to bytes and written through writeNewFile rather than
    // seqfile::writeRecords, so the no-overwrite rule applies here too.
    writeNewFile(configDir.filePath(QStringLiteral("dorvos.txt")), seqfile::formatRecords({{database}}));
    // The ini names the demo shop and puts the exchange file INFDORVO.TMP in the data folder,
    // beside the database.
    writeNewFile(configDir.filePath(QStringLiteral("dorvos.ini")),
                 QStringLiteral("[loja]\nnome=Loja de demonstração\n[troca]\nficheiro=%1\n")
                     .arg(QDir::toNativeSeparators(dataDir.filePath(QStringLiteral("INFDORVO.TMP"))))
                     .toUtf8());
    // Set only after both files exist. It is never reset, which is harmless because the process
    // ends once setupDemo returns.
    g_folder = config;
    // dorvos.txt was just written, so init(false) never reaches its question. Failures in either
    // call arrive at main's handler as rt::RuntimeError, and their return values are not used.
    init(false);
    demo();
    out(QStringLiteral("Pasta de início do ícone: %1").arg(QDir::toNativeSeparators(config)));
    return Ok;
}

bool readLine(std::string &line);

QString countsOf(qint64 n) { return QString::number(n); }

// Prints a three-column comparison. The label is padded to 12 characters and each value is
// right-aligned in 16. The first row holds the two column titles. A movement count that carries no
// value is shown as "-".
void printCounts(const QString &left, const data::ContagemCopia &a, const QString &right, const data::ContagemCopia &b)
{
    const auto row = [](const QString &what, const QString &x, const QString &y) {
        out(QStringLiteral("  %1%2%3").arg(what.leftJustified(12), x.rightJustified(16), y.rightJustified(16)));
    };
    row(QString(), left, right);
    row(QStringLiteral("Cartões"), countsOf(a.cartoes), countsOf(b.cartoes));
    row(QStringLiteral("Prémios"), countsOf(a.premios), countsOf(b.premios));
    row(QStringLiteral("Dorvos"), countsOf(a.dorvos), countsOf(b.dorvos));
    const auto moves = [](const data::ContagemCopia &n) {
        return n.movimentos ? countsOf(*n.movimentos) : QStringLiteral("-");
    };
    row(QStringLiteral("Movimentos"), moves(a), moves(b));
}

// Options after the command: flags, options with a value, and the positional arguments.
struct Options {
    QStringList positional;
    QStringList flags;
    QMap<QString, QString> values;
};

// Sorts the arguments against the two lists the caller passes. A valued option takes the next word
// even when that word starts with "--", so "--keep --yes" gives --keep the text "--yes". A
// repeated valued option keeps its last value, because QMap::insert replaces. An unknown "--"
// word, or a value missing at the end, prints the reason and returns nullopt, which callers turn
// into exit 2.
std::optional<Options> parseOptions(const QStringList &args, const QStringList &flags, const QStringList &valued)
{
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (flags.contains(a)) {
            o.flags << a;
        } else if (valued.contains(a)) {
            if (i + 1 >= args.size()) {
                err(QStringLiteral("falta o valor de %1 (veja dorvos-admin --help)").arg(a));
                return std::nullopt;
            }
            o.values.insert(a, args[++i]);
        } else if (a.startsWith(QLatin1String("--"))) {
            err(QStringLiteral("opção desconhecida: %1 (veja dorvos-admin --help)").arg(a));
            return std::nullopt;
        } else {
            o.positional << a;
        }
    }
    return o;
}

// Needs exactly one destination. --keep must be a whole number of at least 1, so "0" or "3x" is
// refused, and it is allowed only when the destination is an existing directory. keep stays 0 when
// the option is absent. The copy is made by data::copiarBase, and its counts are then printed
// beside the live ones, followed by any older copies it removed.
int backup(const QStringList &args)
{
    const auto o = parseOptions(args, {}, {QStringLiteral("--keep")});
    if (!o)
        return Usage;
    if (o->positional.size() != 1) {
        err(QStringLiteral("indique um destino: dorvos-admin backup DESTINO [--keep N]"));
        return Usage;
    }
    int keep = 0;
    if (o->values.contains(QStringLiteral("--keep"))) {
        bool ok = false;
        keep = o->values.value(QStringLiteral("--keep")).toInt(&ok);
        if (!ok || keep < 1) {
            err(QStringLiteral("--keep precisa de um número inteiro de 1 para cima"));
            return Usage;
        }
        // isDir is false for a path that does not exist yet, so --keep with a folder still to be
        // created is refused.
        if (!QFileInfo(o->positional[0]).isDir()) {
            err(QStringLiteral("--keep só se usa com uma pasta como destino (%1 não é uma pasta)")
                    .arg(QDir::toNativeSeparators(o->positional[0])));
            return Usage;
        }
    }
    // The database is located only after the arguments are accepted.
    const data::Location where = location();
    const data::Copia c = data::copiarBase(where, o->positional[0], keep);
    out(QStringLiteral("Cópia feita e conferida: %1").arg(QDir::toNativeSeparators(c.ficheiro)));
    printCounts(QStringLiteral("base"), c.viva, QStringLiteral("cópia"), c.copia);
    for (const QString &old : c.removidas)
        out(QStringLiteral("Cópia antiga apagada: %1").arg(QDir::toNativeSeparators(old)));
    return Ok;
}

// Accepts only the word SIM, trimmed and in any case, so " sim " confirms but "s" or "yes" do not.
// Standard input that is not a terminal, end of input, and any platform other than Unix all answer
// false, so only --yes can proceed in those cases.
bool confirmOnTerminal(const QString &question)
{
#ifdef Q_OS_UNIX
    if (!isatty(STDIN_FILENO))
        return false;
    std::cerr << question.toStdString() << std::flush;
    std::string line;
    if (!readLine(line))
        return false;
    // fromLocal8Bit decodes the typed bytes in the terminal's own encoding before they are
    // compared.
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size())).trimmed().compare(QLatin1String("SIM"), Qt::CaseInsensitive) == 0;
#else
    Q_UNUSED(question);
    return false;
#endif
}

// Order of steps: parse, locate the database, and read the copy with lerCopia. Only then does it
// ask for confirmation, unless --yes is given. After that it calls reporCopia, prints where the
// previous database was saved, and compares the two sets of counts. A restored copy whose version
// is below kVersaoEsquema earns a reminder to run upgrade.
int restore(const QStringList &args)
{
    const auto o = parseOptions(args, {QStringLiteral("--yes")}, {});
    if (!o)
        return Usage;
    if (o->positional.size() != 1) {
        err(QStringLiteral("indique a cópia: dorvos-admin restore FICHEIRO [--yes]"));
        return Usage;
    }
    const QString file = o->positional[0];
    const data::Location where = location();
    // A file that is not a copy is refused before anything is asked.
    const data::ContagemCopia inFile = data::lerCopia(where.engine, file);
    // The card count read from the copy goes into the question, so the user sees what is about to
    // replace the data.
    if (!o->flags.contains(QStringLiteral("--yes"))) {
        const QString question = QStringLiteral("Repor %1 substitui todos os dados de %2 (%3 cartões na cópia).\n"
                                                "A base actual fica guardada numa cópia. Escreva SIM para continuar: ")
                                     .arg(QDir::toNativeSeparators(file), where.describe())
                                     .arg(inFile.cartoes);
        if (!confirmOnTerminal(question)) {
            err(QStringLiteral("nada foi reposto: a reposição substitui todos os dados e tem de ser confirmada"
                               " (num terminal, ou com --yes)"));
            return Failed;
        }
    }
    const data::Reposicao r = data::reporCopia(where, file);
    out(QStringLiteral("Base de dados anterior guardada em: %1").arg(QDir::toNativeSeparators(r.salvaguarda)));
    out(QStringLiteral("Cópia reposta: %1 em %2").arg(QDir::toNativeSeparators(file), where.describe()));
    printCounts(QStringLiteral("cópia"), r.copia, QStringLiteral("base agora"), r.viva);
    // Compares the version reported for the live database after the replacement against the
    // current schema version.
    if (r.viva.versao < data::kVersaoEsquema)
        out(QStringLiteral("A cópia é de uma versão anterior do programa: actualize-a com dorvos-admin upgrade."));
    return Ok;
}

// Needs exactly two words, the kind and the file; --apply and --update may come in any order.
// Without --apply the report is printed and the exit is 0 with nothing changed. With --apply, exit
// 1 when data::importar did not apply the file.
int import(const QStringList &args)
{
    const auto o = parseOptions(args, {QStringLiteral("--apply"), QStringLiteral("--update")}, {});
    if (!o)
        return Usage;
    if (o->positional.size() != 2
        || (o->positional[0] != QLatin1String("cards") && o->positional[0] != QLatin1String("prizes"))) {
        err(QStringLiteral("uso: dorvos-admin import cards|prizes FICHEIRO [--apply] [--update]"));
        return Usage;
    }
    const bool cards = o->positional[0] == QLatin1String("cards");
    const bool apply = o->flags.contains(QStringLiteral("--apply"));
    const bool update = o->flags.contains(QStringLiteral("--update"));
    const data::Location where = location();
    const data::Importacao r = data::importar(where, cards ? data::Importar::Cartoes : data::Importar::Premios,
                                              o->positional[1], apply, update);
    const QString what = cards ? QStringLiteral("Cartões") : QStringLiteral("Prémios");
    // The encoding and separator reported are the ones importar detected from the file.
    out(QStringLiteral("Ficheiro: %1 (%2, separado por \"%3\")")
            .arg(QDir::toNativeSeparators(o->positional[1]), r.codificacao, QString(r.separador)));
    if (!r.colunasIgnoradas.isEmpty())
        out(QStringLiteral("Colunas ignoradas: %1").arg(r.colunasIgnoradas.join(QStringLiteral(", "))));
    out(QStringLiteral("Linhas lidas: %1").arg(r.linhas));
    out(QStringLiteral("%1 novos: %2").arg(what).arg(r.novos));
    // The trailing note appears only without --update, when rows that already exist with different
    // values are left as they are.
    out(QStringLiteral("%1 que já existem: %2 (%3 com valores diferentes%4)")
            .arg(what)
            .arg(r.existentes)
            .arg(r.diferentes)
            .arg(update ? QString() : QStringLiteral(", ficam como estão sem --update")));
    out(QStringLiteral("Linhas rejeitadas: %1").arg(r.rejeitadas.size()));
    // At most 200 rejected lines are listed. For 250 rejections, 200 lines are printed followed by
    // "... e mais 50".
    const std::size_t shown = std::min<std::size_t>(r.rejeitadas.size(), 200);
    for (std::size_t i = 0; i < shown; ++i)
        out(QStringLiteral("  linha %1: %2").arg(r.rejeitadas[i].linha).arg(r.rejeitadas[i].motivo));
    if (shown < r.rejeitadas.size())
        out(QStringLiteral("  ... e mais %1").arg(r.rejeitadas.size() - shown));
    if (!apply) {
        out(QStringLiteral("Nada foi alterado: para importar, repita com --apply."));
        return Ok;
    }
    // With --apply, an import that was not applied means some row was rejected.
    if (!r.aplicada) {
        err(QStringLiteral("nada foi importado: corrija as linhas rejeitadas (ou apague-as) e repita"));
        return Failed;
    }
    out(QStringLiteral("Importação feita em %1: %2 %3 criados, %4 alterados.")
            .arg(where.describe())
            .arg(r.novos)
            .arg(what.toLower())
            .arg(r.alterados));
    return Ok;
}

// Kept in one place because both the unknown-argument message and the missing-value message quote
// it.
const char *const kReportUsage =
    "dorvos-admin report --from DATA --to DATA [--by day|week|month] [--xlsx FICHEIRO] [--pdf FICHEIRO]";

// Returns Usage for an argument the command does not know; every wrong value raises (exit 1).
int report(const QStringList &args)
{
    QString xlsx, pdf;
    std::optional<QDate> from, to;
    data::Agrupamento by = data::Agrupamento::Mes;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool known = a == QLatin1String("--from") || a == QLatin1String("--to") || a == QLatin1String("--by")
                           || a == QLatin1String("--xlsx") || a == QLatin1String("--pdf");
        if (!known) {
            err(QStringLiteral("argumento inesperado: %1 (uso: %2)").arg(a, QLatin1String(kReportUsage)));
            return Usage;
        }
        // An empty value, as in --pdf "", is treated the same as a missing one.
        if (i + 1 >= args.size() || args[i + 1].isEmpty())
            rt::raise(rt::InvalidCall, QStringLiteral("Falta o valor de %1 (uso: %2).").arg(a, QLatin1String(kReportUsage)));
        const QString value = args[++i];
        if (a == QLatin1String("--from"))
            from = parseDate(a, value);
        else if (a == QLatin1String("--to"))
            to = parseDate(a, value);
        else if (a == QLatin1String("--xlsx"))
            xlsx = value;
        else if (a == QLatin1String("--pdf"))
            pdf = value;
        else if (value == QLatin1String("day"))
            by = data::Agrupamento::Dia;
        else if (value == QLatin1String("week"))
            by = data::Agrupamento::Semana;
        else if (value == QLatin1String("month"))
            by = data::Agrupamento::Mes;
        else
            rt::raise(rt::InvalidCall, QStringLiteral("Agrupamento inválido em --by: %1 (escreva day, week ou month).").arg(value));
    }
    if (!from || !to)
        rt::raise(rt::InvalidCall, QStringLiteral("Indique o período com --from DATA e --to DATA (AAAA-MM-DD ou DD-MM-AAAA)."));
    if (*from > *to)
        rt::raise(rt::InvalidCall, QStringLiteral("A data de --from (%1) é posterior à de --to (%2).")
                                       .arg(from->toString(Qt::ISODate), to->toString(Qt::ISODate)));
    if (xlsx.isEmpty() && pdf.isEmpty())
        rt::raise(rt::InvalidCall, QStringLiteral("Indique onde escrever o relatório: --xlsx FICHEIRO e/ou --pdf FICHEIRO."));

    // The report is computed once and written to both outputs when both are asked for.
    const data::Relatorio r = data::relatorio(location(), *from, *to, by);
    out(relatorios::tituloDoRelatorio(r));
    out(QStringLiteral("Creditados: %1; resgatados: %2; saldo total no início: %3, no fim: %4.")
            .arg(r.creditados)
            .arg(r.resgatados)
            .arg(r.saldoInicial)
            .arg(r.saldoFinal));
    // inactivosDesde comes from the computed report, and the message prints it as an ISO date.
    out(QStringLiteral("%1 prémios resgatados, %2 cartões creditados (os primeiros), %3 cartões sem movimentos desde %4.")
            .arg(r.premios.size())
            .arg(r.cartoes.size())
            .arg(r.inactivos.size())
            .arg(r.inactivosDesde.toString(Qt::ISODate)));
    if (!xlsx.isEmpty()) {
        relatorios::escreveRelatorioXlsx(r, xlsx);
        out(QStringLiteral("Livro escrito: %1").arg(QDir::toNativeSeparators(xlsx)));
    }
    if (!pdf.isEmpty()) {
        relatorios::escreveRelatorioPdf(r, pdf);
        out(QStringLiteral("PDF escrito: %1").arg(QDir::toNativeSeparators(pdf)));
    }
    return Ok;
}

#ifdef Q_OS_UNIX
// The terminal state saved before echo is turned off. It is shared with the signal handler, which
// may have to restore it from outside promptHidden.
termios g_savedTerminal;
// True only while echo is off because of promptHidden, so a restore happens at most once per
// prompt.
bool g_echoOff = false;

// Clearing the flag makes a second call do nothing. That is how promptHidden's own restore and an
// interrupt arriving just after it stay harmless to each other.
void restoreTerminal()
{
    if (g_echoOff) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
        g_echoOff = false;
    }
}

// Ctrl-C or SIGTERM during a hidden prompt would otherwise leave the shell with echo off. 130 is
// the usual 128 plus SIGINT status, and it is used for SIGTERM too. _exit ends the process at
// once, without running exit handlers or flushing C++ streams.
void onInterrupt(int)
{
    restoreTerminal();
    _exit(130);
}
#endif

// Drops a single trailing carriage return, so input with Windows line ends such as "abc\r\n" reads
// as "abc". Returns false at end of input or on a stream error, leaving each caller to decide what
// that means.
bool readLine(std::string &line)
{
    if (!std::getline(std::cin, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Shows the prompt on standard error and reads one line with echo off. The handlers are installed
// before echo is turned off, so an interrupt at any point restores the terminal. g_echoOff records
// whether tcsetattr succeeded, so a failed change is never undone. TCSAFLUSH discards input typed
// before the prompt. End of input raises InputPastEnd.
QString promptHidden(const char *prompt)
{
    std::cerr << prompt << std::flush;
    std::string line;
    bool ok;
#ifdef Q_OS_UNIX
    tcgetattr(STDIN_FILENO, &g_savedTerminal);
    termios quiet = g_savedTerminal;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    // When tcsetattr fails the line is still read, only with echo left on.
    g_echoOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    ok = readLine(line);
    restoreTerminal();
#else
    ok = readLine(line);
#endif
    // The user's Enter was not echoed, so the newline is printed here to move the next output
    // down. It is printed even when nothing was read.
    std::cerr << std::endl;
    if (!ok)
        rt::raise(rt::InputPastEnd, QStringLiteral("Nada foi lido da entrada."));
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

// From a terminal, two hidden prompts must match. Otherwise one plain line is read, so a value can
// be piped in. The result is refused when empty or shorter than data::kMinSegredo, counting
// QString units, and each refusal says nothing was changed.
QString readSecret(const QString &what)
{
    QString secret;
#ifdef Q_OS_UNIX
    const bool terminal = isatty(STDIN_FILENO);
#else
    const bool terminal = false;
#endif
    if (terminal) {
        // what starts with its article, so "Nov%1" becomes "Nova palavra-chave: " or "Novo código
        // de acesso: ".
        secret = promptHidden(qPrintable(QStringLiteral("Nov%1: ").arg(what)));
        if (promptHidden("Repita: ") != secret)
            rt::raise(rt::InvalidCall, QStringLiteral("Os dois valores não são iguais; nada foi alterado."));
    } else {
        std::string line;
        if (!readLine(line))
            rt::raise(rt::InputPastEnd, QStringLiteral("Nada foi lido da entrada; nada foi alterado."));
        secret = QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
    }
    if (secret.isEmpty())
        rt::raise(rt::InvalidCall, QStringLiteral("O valor não pode ser vazio; nada foi alterado."));
    if (secret.size() < data::kMinSegredo)
        rt::raise(rt::InvalidCall, QStringLiteral("O valor tem %1 caracteres; são precisos pelo menos %2. Nada foi alterado.")
                                       .arg(secret.size())
                                       .arg(data::kMinSegredo));
    return secret;
}

// The database is located before the secret is read, so a folder without a database setting fails
// before anything is asked. data::definirSegredo receives the value read, and done starts the
// confirmation message.
int setSecret(data::Segredo which, const QString &what, const QString &done)
{
    const data::Location where = location();
    data::definirSegredo(where, which, readSecret(what));
    out(QStringLiteral("%1 na base de dados %2, para todos os postos").arg(done, where.describe()));
    return Ok;
}

// The hashes that older versions kept in dorvos.ini go to the shared database; from then on
// dorvos.ini's are ignored, and each line says so.
void takeOverIniSecrets(const data::Location &where)
{
    // These are the settings stored by location() when existingDatabase ran in upgrade.
    const startup::Settings &settings = startup::geral().settings;
    for (const data::Segredo which : {data::Segredo::PalavraChave, data::Segredo::CodigoCriacao}) {
        const auto &ini = which == data::Segredo::PalavraChave ? settings.iniPassword : settings.iniAccessCode;
        // A secret with no line in dorvos.ini is passed over without a message.
        if (!ini.present)
            continue;
        const QString line = QStringLiteral("dorvos.ini, linha %1, [acesso] %2")
                                 .arg(ini.line)
                                 .arg(data::chaveDoSegredo(which));
        // Each outcome names the dorvos.ini line by number and key. Taken over, already in the
        // database, or not a hash; for the last, the message names the command that sets that
        // secret.
        switch (data::tomarSegredoDoIni(where, which, settings)) {
        case data::Tomada::Tomado:
            out(QStringLiteral("%1: levado para a base de dados; daqui em diante esta linha é ignorada e pode ser "
                               "apagada.").arg(line));
            break;
        case data::Tomada::JaNaBase:
            out(QStringLiteral("%1: ignorado, a base de dados já tem o seu; pode apagar a linha.").arg(line));
            break;
        case data::Tomada::NadaNoIni:
            out(QStringLiteral("%1: não é um hash e não foi levado. %2 defina-se com dorvos-admin %3.")
                    .arg(line, secretName(which),
                         which == data::Segredo::PalavraChave ? QStringLiteral("set-password")
                                                              : QStringLiteral("set-access-code")));
            break;
        }
    }
}

// Qt's own notices (a runtime folder not set, ...) say nothing to the supervisor and would mix
// with the command's messages; errors still show.
void quietQt(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << "dorvos-admin: " << message.toStdString() << std::endl;
}

// Appended to each of labels' argument errors.
const char *const kLabelsUsage = "Uso: dorvos-admin labels DE ATE [--pdf FICHEIRO]";

// Argument errors here end with exit 1, not 2. The range is taken as two codes in text order, and
// the label settings are loaded before the database is opened. Output goes to a PDF when --pdf is
// given, or otherwise to the printing destination. The exit is 1 if any code got no label, even
// when the others were printed.
int labels(const QStringList &args)
{
    // args: DE ATE [--pdf FILE]; anything else is refused before the database is opened.
    QString pdf;
    QStringList range;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--pdf")) {
            // Refuses a --pdf with no following word, with an empty one, or given a second time.
            if (i + 1 >= args.size() || args[i + 1].isEmpty() || !pdf.isEmpty()) {
                err(QStringLiteral("--pdf pede o nome de um ficheiro, uma só vez. %1").arg(QLatin1String(kLabelsUsage)));
                return Failed;
            }
            pdf = args[++i];
        } else if (args[i].startsWith(QLatin1String("--"))) {
            err(QStringLiteral("opção desconhecida: %1. %2").arg(args[i], QLatin1String(kLabelsUsage)));
            return Failed;
        } else {
            range << args[i];
        }
    }
    if (range.size() != 2) {
        err(QStringLiteral("indique o primeiro e o último código (tem %1). %2")
                .arg(range.size())
                .arg(QLatin1String(kLabelsUsage)));
        return Failed;
    }
    // QString comparison is by UTF-16 code units, not by number, so "99" sorts after "100". The
    // range 99 100 is therefore refused as reversed.
    if (range[0] > range[1]) {
        err(QStringLiteral("o primeiro código (%1) vem depois do último (%2) na ordem dos códigos: troque-os.")
                .arg(range[0], range[1]));
        return Failed;
    }
    const etiquetas::Definicoes d = etiquetas::carregarDefinicoes(folder());
    const data::Location where = location();
    const QStringList codes = etiquetas::codigosEntre(where, range[0], range[1]);
    // A range that matches no card is a failure, so a mistyped range does not pass silently.
    if (codes.isEmpty()) {
        err(QStringLiteral("não há cartões com código entre %1 e %2 em %3: nenhuma etiqueta foi impressa.")
                .arg(range[0], range[1], where.describe()));
        return Failed;
    }
    // The shop name is reread from dorvos.ini and passed through startup::fixedShopName before it
    // is drawn on the labels.
    const QString nomeLoja = startup::fixedShopName(startup::loadSettings(folder()).shopName);
    etiquetas::Impressao done;
    if (!pdf.isEmpty()) {
        done.resultado = etiquetas::escrevePdf(pdf, d, nomeLoja, codes);
        // The absolute path is kept because the summary below uses a non-empty ficheiro to tell a
        // file apart from a printer.
        done.ficheiro = QFileInfo(pdf).absoluteFilePath();
    } else {
        done = etiquetas::imprimeEtiquetas(etiquetas::destinoImpressao(), QStringLiteral("Etiquetas"), d, nomeLoja, codes);
    }
    const etiquetas::Resultado &r = done.resultado;
    // The summary chooses singular or plural for labels and pages. Its destination is the file
    // path when one was written, and otherwise "impressora" followed by the printer name.
    out(QStringLiteral("%1 %2, %3 %4: %5")
            .arg(r.impressas)
            .arg(r.impressas == 1 ? QStringLiteral("etiqueta") : QStringLiteral("etiquetas"))
            .arg(r.paginas)
            .arg(r.paginas == 1 ? QStringLiteral("página") : QStringLiteral("páginas"))
            .arg(done.ficheiro.isEmpty() ? QStringLiteral("impressora ") + done.impressora
                                         : QDir::toNativeSeparators(done.ficheiro)));
    // Each code that got no label is reported on standard error, and any one of them makes the
    // exit status 1.
    for (const QString &refused : r.recusados)
        err(QStringLiteral("sem etiqueta: %1").arg(refused));
    return r.recusados.isEmpty() ? Ok : Failed;
}

} // namespace

int main(int argc, char **argv)
{
    // Labels and the report's PDF are drawn with fonts, which need a GUI application; no screen
    // is ever shown, so the off-screen platform serves where no display is set.
    const bool labelling = argc > 1 && std::string(argv[1]) == "labels";
    // labels and report draw text with fonts and so need a QGuiApplication; every other command
    // runs with a QCoreApplication.
    const bool drawing = labelling || (argc > 1 && std::string(argv[1]) == "report");
    // Only an unset platform variable is filled in, so a platform the user chose is kept.
    if (drawing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (drawing)
        qInstallMessageHandler(quietQt);
    // The application object is created before QCoreApplication::arguments() is read, because that
    // function reads from it.
    std::unique_ptr<QCoreApplication> application;
    if (drawing)
        application = std::make_unique<QGuiApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    translations::installQtPortuguese(*application);
    // mid(1) drops the program name, so args[0] is the command.
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")
                             || args[0] == QLatin1String("help"))) {
        std::cout << kHelp;
        return Ok;
    }
    // These five commands parse their own options, so they are dispatched before the one-word rule
    // below. An rt::RuntimeError is printed with its description, or "falhou" when that is empty,
    // plus its number, and gives exit 1.
    if (!args.isEmpty()
        && (args[0] == QLatin1String("history") || args[0] == QLatin1String("report") || args[0] == QLatin1String("backup")
            || args[0] == QLatin1String("restore") || args[0] == QLatin1String("import"))) {
        try {
            if (args[0] == QLatin1String("backup"))
                return backup(args.mid(1));
            if (args[0] == QLatin1String("restore"))
                return restore(args.mid(1));
            if (args[0] == QLatin1String("import"))
                return import(args.mid(1));
            if (args[0] == QLatin1String("report"))
                return report(args.mid(1));
            // Reached only for "history", the last command of the five left.
            return history(args.mid(1));
        } catch (const rt::RuntimeError &e) {
            err(QStringLiteral("%1 (erro %2)").arg(e.description().isEmpty() ? QStringLiteral("falhou") : e.description())
                    .arg(e.number()));
            return Failed;
        }
    }
    if (args.size() == 1 && args[0] == QLatin1String("--version")) {
        std::cout << "dorvos-admin " DORVOS_VERSION << std::endl;
        return Ok;
    }
    // Only the exact pair "init --create" is let past the one-word rule.
    const bool initCreate = args.size() == 2 && args[0] == QLatin1String("init") && args[1] == QLatin1String("--create");
    // labels passes any number of words on to its own parser. Every other remaining command must
    // be a single word.
    if (args.isEmpty() || (args.size() != 1 && !labelling && !initCreate)) {
        std::cerr << kHelp;
        return Usage;
    }
    const QString command = args[0];
    try {
        // Checked first, because labels is the only remaining command that takes further
        // arguments.
        if (labelling)
            return labels(args.mid(1));
        if (command == QLatin1String("init"))
            return init(initCreate);
        if (command == QLatin1String("demo"))
            return demo();
        if (command == QLatin1String("setup-demo"))
            return setupDemo();
        if (command == QLatin1String("check"))
            return check();
        if (command == QLatin1String("upgrade"))
            return upgrade();
        if (command == QLatin1String("verify"))
            return verify();
        if (command == QLatin1String("set-password"))
            return setSecret(data::Segredo::PalavraChave, QStringLiteral("a palavra-chave"),
                             QStringLiteral("Palavra-chave do supervisor alterada"));
        if (command == QLatin1String("set-access-code"))
            return setSecret(data::Segredo::CodigoCriacao, QStringLiteral("o código de acesso"),
                             QStringLiteral("Código de acesso da criação de cartões alterado"));
    } catch (const rt::RuntimeError &e) {
        err(QStringLiteral("%1 (erro %2)").arg(e.description().isEmpty() ? QStringLiteral("falhou") : e.description())
                .arg(e.number()));
        return Failed;
    }
    // A single word that matched no command, exit 2.
    err(QStringLiteral("comando desconhecido: %1 (veja dorvos-admin --help)").arg(command));
    return Usage;
}
