/*
 * Turns the command line into a PublishOptions or raises UsageError with a message for the
 * operator. ParseOptions walks the arguments once through an ArgumentReader, hands values to the
 * parser for their option, and checks rules between options only after the last argument.
 * ParseKeygen handles the separate keygen command and has to be asked first, since ParseOptions
 * would take the word keygen for a directory.
 */
#include "tools/publisher/Options.h"

#include <charconv>

#include "support/StrToInt.h"
#include "update/list/SignedListContent.h"

namespace tarn::publish {
namespace {

// A cursor that only moves forward, so an option can take the argument after it and the main loop
// goes on behind that one. It refers to the caller's vector, which must outlive it.
class ArgumentReader {
 public:
  explicit ArgumentReader(const std::vector<std::string_view>& args) : args_(args) {}

  bool AtEnd() const { return next_ == args_.size(); }
  // Not bounds-checked: call it only when AtEnd() is false.
  std::string_view Next() { return args_[next_++]; }

  // The value of option (given as "--name value" or "--name=value").
  std::string_view ValueOf(std::string_view option, std::string_view inlineValue, bool hasInline) {
    // hasInline is passed apart from the text because "--self=" gives an empty value, which is not
    // the same as none; without the flag the next argument would be swallowed.
    if (hasInline) return inlineValue;
    if (AtEnd()) throw UsageError(std::string(option) + " needs a value");
    // Taken as it stands even when it begins with a dash, so "--rev -5" passes "-5" on to
    // ParseRev.
    return Next();
  }

 private:
  const std::vector<std::string_view>& args_;
  std::size_t next_ = 0;
};

std::int32_t ParseRev(std::string_view text) {
  try {
    return StrToInt(text);
  } catch (const EConvertError&) {
    throw UsageError("--rev takes a whole number from -2147483648 to 2147483647, not '" +
                     std::string(text) + "'");
  }
}

// from_chars takes no sign or leading space and stops at the first character that is no digit;
// comparing end with the end of the text is what refuses "4x". Zero is refused since
// PublishOptions uses it for one job per processor.
unsigned ParseJobs(std::string_view text) {
  unsigned jobs = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (error != std::errc() || end != text.data() + text.size() || jobs == 0) {
    throw UsageError("--jobs takes a number of 1 or more, not '" + std::string(text) + "'");
  }
  return jobs;
}

std::string ParseChannel(std::string_view text) {
  if (!IsChannelName(text)) {
    throw UsageError("--channel takes a name of 1 to " + std::to_string(kMaxChannelLength) +
                     " letters, digits, '.', '_' and '-', not '" + std::string(text) + "'");
  }
  return std::string(text);
}

// A list must outlive the time a player takes to fetch it, and its expiry
// must fit the launcher's clock.
std::uint32_t ParseExpiresDays(std::string_view text) {
  // 36600 days: a hundred years, each counted as a leap year. In seconds that is 3162240000, which
  // fits 32 bits unsigned but not signed.
  constexpr std::uint32_t kMostDays = 100 * 366;
  std::uint32_t days = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
  // A number too large for 32 bits comes back as an error rather than wrapped, so it cannot slip
  // under the limit.
  if (error != std::errc() || end != text.data() + text.size() || days == 0 || days > kMostDays) {
    throw UsageError("--expires takes a number of days from 1 to " + std::to_string(kMostDays) +
                     ", not '" + std::string(text) + "'");
  }
  return days;
}

// Only a signed list is checked for them: on an unsigned one they would
// promise a protection that nothing gives.
void RequireSigningFor(const PublishOptions& options) {
  if (!options.signingKey.empty()) return;
  if (!options.channel.empty()) throw UsageError("--channel needs --sign");
  if (options.expiresDays) throw UsageError("--expires needs --sign");
}

// Beyond this every publish would keep and patch from more versions than
// any player is behind.
constexpr unsigned kLongestDeltaHistory = 100;

// Unlike ParseJobs this takes 0, which turns patches off; 100 passes and 101 is refused.
unsigned ParseDeltaHistory(std::string_view text) {
  unsigned count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      count > kLongestDeltaHistory) {
    throw UsageError("--delta-history takes a number from 0 to " +
                     std::to_string(kLongestDeltaHistory) + ", not '" + std::string(text) + "'");
  }
  return count;
}

}  // namespace

// Options and directories may be mixed in any order. Of an option given twice the last value
// counts, except --critical, whose patterns add up. Help ends the parse at once, but a mistake to
// the left of it is raised first.
std::optional<PublishOptions> ParseOptions(const std::vector<std::string_view>& args) {
  PublishOptions options;
  std::vector<std::string_view> positional;
  ArgumentReader reader(args);
  bool optionsEnded = false;
  while (!reader.AtEnd()) {
    const std::string_view arg = reader.Next();
    // A lone "-" counts as a directory name, and so does everything after "--", which lets a
    // directory whose name begins with a dash be given.
    if (optionsEnded || !arg.starts_with("-") || arg == "-") {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Returns before the checks after the loop, so "--help" works without directories. As the
    // value of an option it is not seen here: "--self --help" names a file.
    if (arg == "-h" || arg == "--help") return std::nullopt;
    // Splits at the first "=" only, so a value may hold more of them: "--critical=a=b" gives the
    // name "--critical" and the value "a=b". Without any "=", substr(0, npos) is the whole
    // argument.
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const bool hasInline = equals != arg.npos;
    const std::string_view inlineValue = hasInline ? arg.substr(equals + 1) : std::string_view();
    // Run only in a branch that knows the option, so an unknown one is not reported as lacking a
    // value. A call may use up an argument, so a branch must call it just once.
    const auto value = [&] { return reader.ValueOf(name, inlineValue, hasInline); };
    if (name == "--rev") {
      options.rev = ParseRev(value());
    } else if (name == "--self") {
      options.selfName = value();
    } else if (name == "--critical") {
      options.criticalPatterns.emplace_back(value());
    } else if (name == "--jobs") {
      options.jobs = ParseJobs(value());
    } else if (name == "--upload") {
      options.uploadTarget = value();
      // Empty means no upload in PublishOptions, so "--upload=" would otherwise pass without a
      // word and upload nothing.
      if (options.uploadTarget.empty()) throw UsageError("--upload needs a REMOTE:PATH");
    } else if (name == "--delta-history") {
      options.deltaHistory = ParseDeltaHistory(value());
    } else if (name == "--sign") {
      options.signingKey = value();
      // An empty path stands for an unsigned list, so letting it through would publish without a
      // signature although one was asked for.
      if (options.signingKey.empty()) throw UsageError("--sign needs a key file");
    } else if (name == "--channel") {
      options.channel = ParseChannel(value());
    } else if (name == "--expires") {
      options.expiresDays = ParseExpiresDays(value());
    } else {
      throw UsageError("unknown option " + std::string(name));
    }
  }
  // Only now is it known whether --sign was given, as it may stand to the right of --channel or
  // --expires.
  RequireSigningFor(options);
  if (positional.size() != 2) throw UsageError("give the game directory and the output directory");
  options.gameDir = positional[0];
  options.outputDir = positional[1];
  return options;
}

// Matches only the exact word in first place, so "./keygen" remains a directory. Once it matches,
// a malformed command raises instead of returning nothing, which would read as a publish command.
std::optional<std::filesystem::path> ParseKeygen(const std::vector<std::string_view>& args) {
  if (args.empty() || args[0] != "keygen") return std::nullopt;
  // The count is tested first, which makes reading args[1] valid. A leading dash is refused, so
  // "keygen --help" does not name a key file; "./-name" still works.
  if (args.size() != 2 || args[1].empty() || args[1].starts_with("-")) {
    throw UsageError("keygen takes one argument: the key file to create");
  }
  return std::filesystem::path(args[1]);
}

// A raw string: quotes and backslashes stand as they are, and only a closing parenthesis followed
// at once by a double quote ends it. Defaults and limits, such as revision 1 and 3 versions for
// patches, are typed out by hand and must change together with PublishOptions and the parsers
// above.
std::string HelpText() {
  return R"(Usage: tarn-publish [OPTIONS] GAME_DIR OUTPUT_DIR
       tarn-publish keygen KEYFILE

Writes into OUTPUT_DIR what a patch server serves for the game in GAME_DIR:
every file of the game compressed on its own as PATH.bz2 (one bzip2 stream,
folders kept), and the patch list files.lst with its compressed copy
files.lst.bz2. Serve OUTPUT_DIR as it is with any static HTTP server and set
the launcher's PatchUrl to its address.

Publishing again into the same OUTPUT_DIR compresses only the files that
changed since the last publish there, and removes the copies of files that
are gone. The list is put in place last, so a client never reads a list that
names copies not yet there. OUTPUT_DIR keeps a state file,
.tarn-publish-state, that makes this possible; it is not a game file.

Names the launcher cannot take are refused, each with its reason, and then
nothing is written: names holding "|", "\", ":" or a control character, a
name at the top starting with a space, the names files.lst, files.lst.bz2
and files.lst.sig at the top, and names at the top starting with
.tarn-publish.
Symbolic links are published as what they lead to, and refused when they
lead outside GAME_DIR. OUTPUT_DIR must not lie inside GAME_DIR, nor GAME_DIR
inside OUTPUT_DIR.

Options:
  --rev N             The list's revision, a whole number (32-bit, signed);
                      default 1. While it is 1 or more, every start of the
                      launcher compares all files; at 0 or less only the
                      critical ones, unless the player asks for a full check.
  --self NAME         The launcher's own executable: a file at the top of
                      GAME_DIR. It goes into the list's "self" block, and no
                      other, so that clients replace their launcher when it
                      differs. NAME must be a plain file name without
                      & | < > ^ % " ( ). Without this option the list has no
                      "self" block.
  --critical PATTERN  Files whose path matches PATTERN go into the block
                      "files_critical", compared on every start of the
                      launcher; all other files go into "files_normal". Give
                      it as often as needed. In a pattern "*" matches within
                      one folder level, "**" across levels, "?" one
                      character. A pattern without "/" matches file names in
                      any folder ("*.dll"); one with "/" matches the path
                      from the top of GAME_DIR ("bin/*.exe", "data/**").
  --jobs N            Compress N files at a time; default: one per processor.
  --upload REMOTE:PATH
                      Then copy OUTPUT_DIR to an rclone remote (a bucket),
                      with the rclone program on PATH and its configuration:
                      every compressed copy first, files.lst* last, so that
                      clients never read a list naming copies not yet
                      there. Copies of files no longer published stay on
                      the remote. Exit status 1 when a step fails; when the
                      copies failed, the list was not uploaded.
  --sign KEYFILE      Sign the list with the key in KEYFILE: files.lst.sig,
                      the Ed25519 signature of files.lst, goes up before the
                      list, and the list gains a Serial that grows with every
                      publish and the SHA-256 of every file. Launchers whose
                      options.ini holds the matching PublicKey refuse any
                      list without a valid signature, or older than one they
                      accepted. Once a publish into OUTPUT_DIR was signed,
                      publishing there without --sign is refused.
  --channel NAME      With --sign: the list's channel, written into it as
                      Channel|NAME; default main. Launchers follow the
                      channel their options.ini names (Channel=, default
                      main) and refuse a list of any other. Give each game
                      signed with the same key, and each line of builds
                      (beta, test), a channel of its own. NAME: 1 to 32 of
                      A-Z a-z 0-9 . _ -, case counts.
  --expires DAYS      With --sign: the list expires DAYS days after this
                      publish (Expires|<unix time>); launchers with a
                      PublicKey refuse it from then on. Publish again (a
                      publish with nothing changed will do) before that
                      time; an old list then cannot be replayed for ever.
}

  --delta-history K   Patches: for every file that changed, a patch from each
                      of its last K published versions straight to the new
                      one (default 3; 0: no patches, and those published
                      before are removed). Launchers that know patches fetch
                      the one from the version they hold instead of the
                      whole copy; others never see them. A patch is kept
                      only when it is smaller than the whole copy. Each is
                      PATH.OLDMD5-NEWMD5.delta beside PATH.bz2. The old
                      versions' copies are kept in the folder
                      .tarn-publish-history of OUTPUT_DIR, which launchers
                      never ask for and uploads leave out.
  -h, --help          Show this text.
  --version           Show the version.

keygen KEYFILE writes a new signing key into KEYFILE (mode 0600; an existing
file is never overwritten) and prints the line that launchers need in the
[main] section of options.ini, PublicKey=<the public key in base64>. Keep
KEYFILE offline, off the patch server, and backed up. (A game directory
called keygen is given as ./keygen.)

Exit status: 0 when published; 1 when names were refused (then nothing is
written) or publishing failed (then clients keep the last complete list);
2 for a wrong command line.

Example:
  tarn-publish --rev 12 --self TarnUpdater --critical 'bin/*.exe' \
      --critical '*.dll' ~/games/tarn /srv/www/patch
  tarn-publish keygen ~/keys/tarn.key
  tarn-publish --sign ~/keys/tarn.key --rev 13 ~/games/tarn /srv/www/patch
  tarn-publish --sign ~/keys/tarn.key --channel beta --expires 30 \
      ~/games/tarn-beta /srv/www/patch-beta
)";
}

}  // namespace tarn::publish
