// Where vespik-file writes: -o OUT treated as the shell's > would treat it
// (but a regular file replaced only whole), scratch data where TMPDIR says,
// and failures half way, signals and closed standard streams met without a
// file left behind or read wrongly.
#include "command_runner.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Makes O_TMPFILE fail, so that the named temporary beside OUT is written.
void without_unnamed_files(command &c) {
    c.preload = NO_TMPFILE_LIBRARY;
}

// Examines the name itself and does not follow a symlink, so a check made through it tells a link
// from the file it leads to. When lstat fails the test records it and goes on with a zeroed
// struct, for which S_ISFIFO, S_ISCHR and S_ISSOCK are all false. The word struct is needed
// because a function called stat hides the type.
struct stat status_of(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Reads where a symlink points without following it. readlink adds no terminating zero, so the
// string is built from the returned length. A name that is no symlink or is already gone gives "",
// which writes_into relies on when a descriptor closes while it is looking.
std::string link_text(const std::string &path) {
    char text[PATH_MAX];
    ssize_t n = readlink(path.c_str(), text, sizeof text);
    return n < 0 ? "" : std::string(text, static_cast<std::size_t>(n));
}

// An unprivileged user for what root may do and others may not.
std::pair<uid_t, gid_t> nobody() {
    // A system without a passwd entry of this name gets 65534 for both numbers, so the cases run
    // as root still have an unprivileged owner to work with.
    const passwd *p = getpwnam("nobody");
    return p != nullptr ? std::pair{p->pw_uid, p->pw_gid} : std::pair{65534u, 65534u};
}

// The mask can only be read by setting it, so it is put back at once. It belongs to the whole
// process: a file made by another thread between the two calls would get its mode unmasked. With a
// mask of 022, the expected mode 0666 & ~umask_now() comes to 0644.
mode_t umask_now() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The null device's number on Linux (not taken from /dev/null, which a tool
// run as root may have turned into a regular file).
const dev_t null_device = makedev(1, 3);

// Why the test cannot make mounts, or "". They are made in a mount namespace
// of the test's own, which ends them with the test whatever happens to it.
std::string why_no_mounts() {
    // The lambda runs on the first call only, and later calls return the stored answer. That
    // matters because it moves the process into a new mount namespace, where it then stays until
    // it ends, and the programs started afterwards inherit it.
    static const std::string why = [] {
        if (geteuid() != 0)
            return std::string("needs root");
        // The order counts: the mount call runs only if unshare succeeded, or it would change the
        // system's own mount tree. Making everything below / private is needed too, since a new
        // namespace starts with copies that may still be shared, and mounts made here would then
        // show up outside.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0)
            return "no mount namespace of its own: " + std::string(std::strerror(errno));
        return std::string();
    }();
    return why;
}

// The same for a FUSE mount from bindfs.
std::string why_no_fuse() {
    // This goes first for its effect as well as its answer: it puts the process into its own mount
    // namespace, so that a later bindfs mount is made there. The remaining tests are then reached
    // only as root.
    if (std::string why = why_no_mounts(); !why.empty())
        return why;
    if (under_valgrind() || programs_emulated())
        return "bindfs would run under valgrind or the emulator too";
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        return "no /dev/fuse";
    if (std::system("command -v bindfs >/dev/null") != 0)
        return "no bindfs (Debian: bindfs)";
    return "";
}

// What a case of the -o table sets up and looks at, in a directory of its own.
struct scene {
    std::string dir;
    int fifo = -1;                     // the reading end of the FIFO OUT.CMP, held by the test
    pid_t reader = -1;                 // a process that reads the FIFO OUT.CMP to its end
    int held = -1;                     // a file whose name is gone, held open by the test
    std::string input;                 // the program's standard input, when not /dev/null
    std::vector<std::string> mounts{}; // made for the case, undone after it
    std::string path(const std::string &name) const {
        return dir + "/" + name;
    }
    // The mount is noted only after it succeeded, so the destructor undoes no more than was made.
    // ASSERT_EQ leaves just this function; the test's loop finds the failure afterwards through
    // HasFatalFailure.
    void bind(const std::string &from, const std::string &to) {
        // The type is ignored: "none" rather than none, for valgrind.
        ASSERT_EQ(mount(from.c_str(), to.c_str(), "none", MS_BIND, nullptr), 0)
            << std::strerror(errno);
        mounts.push_back(to);
    }
    // A directory mounted from under by bindfs with these options.
    void bindfs(const std::string &options, const std::string &under, const std::string &at) {
        mkdir(under.c_str(), 0755);
        mkdir(at.c_str(), 0755);
        // The shell splits options into words, so one string can carry several of them, while the
        // two paths are quoted and stay whole. Files placed in under appear in at, which lets a
        // case prepare and examine them without passing through the mount's restrictions.
        std::string line = "bindfs " + options + " '" + under + "' '" + at + "'";
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
        mounts.push_back(at);
    }
    // Mounts go in reverse order, so one made on top of or inside an earlier one is gone before
    // it. MNT_DETACH takes a mount out of the tree even if something still uses it. A descriptor
    // of -1 was never opened and is passed over.
    ~scene() {
        for (auto at = mounts.rbegin(); at != mounts.rend(); ++at)
            EXPECT_EQ(umount2(at->c_str(), MNT_DETACH), 0) << *at << ": " << std::strerror(errno);
        for (int fd : {fifo, held})
            if (fd >= 0)
                close(fd);
    }
};

// Each case runs in a fresh directory holding in.txt and in.CMP: its make sets the scene, the
// program runs, and then exit status, error text, the case's own check and the full list of names
// are compared. The whole table is run twice, for the unnamed and for the named temporary.
TEST(Out, IsWrittenAsTheShellWouldWriteItButNeverHalfWritten) {
    const bool root = geteuid() == 0;
    const uid_t nobody_uid = nobody().first;
    const gid_t nobody_gid = nobody().second;
    const std::vector<std::string> pack_out = {"pack", "in.txt", "-o", "OUT.CMP"};
    // NAME_MAX counts the bytes of one name. With the usual 255 this is 251 times n and the four
    // of ".CMP", so anything appended to OUT's name to form a temporary's would be too long.
    const std::string longest_name = std::string(NAME_MAX - 4, 'n') + ".CMP";
    using result_check = std::function<void(scene &, const command_result &)>;
    // The defaults describe a quiet success that leaves OUT.CMP beside the two inputs, so a case
    // states only what differs. The function members default to ones that do nothing, which lets
    // the loop call them without a check. Designated initialisers must follow the order of
    // declaration, so a new member's place matters to the cases that use it.
    struct out_case {
        const char *what = "";
        std::function<void(scene &)> make = [](scene &) {};
        std::vector<std::string> args{};
        int status = 0;
        std::string err{};
        result_check holds = [](scene &, const command_result &) {};
        // The test directory's names afterwards: nothing left beside OUT.
        std::vector<std::string> names = {"OUT.CMP", "in.CMP", "in.txt"};
        // Looked at before unless is called. That one is a function, not a string, so that its
        // answer is worked out when the loop reaches the case: building the table must not yet
        // move the process into another mount namespace.
        bool needs_root = false;
        std::function<std::string()> unless = [] { return std::string(); }; // why it cannot run
        bool as_nobody = false; // as root, run as nobody; otherwise as who we are
        bool output_pipe = false;
    };
    const std::vector<std::string> only_input = {"in.CMP", "in.txt"};
    // Returns a make step that leaves old contents under the name with exactly this mode. The
    // chmod comes after the writing because the umask would cut down a mode given at creation, and
    // because 0444 set earlier could keep an ordinary user from writing the contents.
    auto old_file = [](const char *name, mode_t mode) {
        return [name, mode](scene &s) {
            write_file(s.path(name), old_out);
            chmod(s.path(name).c_str(), mode);
        };
    };
    // The mask 07777 takes in the set-user, set-group and sticky bits beside the nine permission
    // bits, so a stray one fails the check as well. The expected mode is fixed when the table is
    // built, which is when umask_now() is called for it.
    auto packed_with_mode = [](const char *name, mode_t mode) -> result_check {
        return [name, mode](scene &s, const command_result &) {
            EXPECT_EQ(read_file(s.path(name)), three_packed);
            EXPECT_EQ(status_of(s.path(name)).st_mode & 07777, mode);
        };
    };
    const result_check unchanged = [](scene &s, const command_result &) {
        EXPECT_EQ(read_file(s.path("OUT.CMP")), old_out);
    };
    auto on_standard_output = [](const std::string &bytes) -> result_check {
        return [bytes](scene &, const command_result &r) { EXPECT_EQ(r.out, bytes); };
    };
    // Lambdas that capture by reference borrow locals of this test such as nobody_uid and
    // longest_name, so the table must not outlive the function.
    const out_case cases[] = {
        {.what = "absent: made as > makes it",
         .args = pack_out,
         .holds = packed_with_mode("OUT.CMP", 0666 & ~umask_now())},
        {.what = "a regular file: replaced, its mode kept",
         .make = old_file("OUT.CMP", 0640),
         .args = pack_out,
         .holds = packed_with_mode("OUT.CMP", 0640)},
        {.what = "a regular file, by unpack: replaced with the text, its mode kept",
         .make = old_file("OUT.CMP", 0640),
         .args = {"unpack", "in.CMP", "-o", "OUT.CMP"},
         .holds =
             [](scene &s, const command_result &) {
                 EXPECT_EQ(read_file(s.path("OUT.CMP")), three);
                 EXPECT_EQ(status_of(s.path("OUT.CMP")).st_mode & 07777, 0640u);
             }},
        {.what = "a regular file of another user: its owner, group and mode kept",
         .make =
             [&](scene &s) {
                 write_file(s.path("OUT.CMP"), old_out);
                 // A replacement made by root would belong to root, so giving the old file away
                 // first makes the check mean something: the owner and group can only match if
                 // they were carried over to the new file.
                 ASSERT_EQ(chown(s.path("OUT.CMP").c_str(), nobody_uid, nobody_gid), 0);
                 // 0604 grants others more than the group. A file newly made under the common
                 // umask of 022 would have 0644, so finding 0604 afterwards shows that the mode
                 // was copied and not arrived at by chance.
                 chmod(s.path("OUT.CMP").c_str(), 0604);
             },
         .args = pack_out,
         .holds =
             [&](scene &s, const command_result &) {
                 EXPECT_EQ(read_file(s.path("OUT.CMP")), three_packed);
                 struct stat st = status_of(s.path("OUT.CMP"));
                 EXPECT_EQ(st.st_uid, nobody_uid);
                 EXPECT_EQ(st.st_gid, nobody_gid);
                 EXPECT_EQ(st.st_mode & 07777, 0604u);
             },
         .needs_root = true},
        {.what = "a read-only file for a user who may not write it: refused, as > refuses it",
         .make =
             [&](scene &s) {
                 write_file(s.path("OUT.CMP"), old_out);
                 // Without write permission even the owner is refused on opening, but root is not,
                 // which is why the program runs as nobody when the test is root. An ordinary
                 // tester already owns both the file and its directory, so the case works either
                 // way.
                 chmod(s.path("OUT.CMP").c_str(), 0444);
                 if (root) { // a directory nobody may write in, so that a rename could replace it
                     ASSERT_EQ(chown(s.dir.c_str(), nobody_uid, nobody_gid), 0);
                     ASSERT_EQ(chown(s.path("OUT.CMP").c_str(), nobody_uid, nobody_gid), 0);
                 }
             },
         .args = pack_out,
         .status = 1,
         .err = "vespik-file: OUT.CMP: Permission denied\n",
         .holds = unchanged,
         .as_nobody = true},
        {.what = "a file the user may write in a directory where the user may not make one: "
                 "refused, naming the directory",
         .make =
             [&](scene &s) {
                 write_file(s.path("OUT.CMP"), old_out);
                 // Only the file is given away. The directory stays root's with the 0755 set by
                 // the loop, so nobody may open OUT for writing but may not make a second file
                 // beside it. Here > would succeed and the program refuses, since replacing OUT
                 // whole takes a new file in that directory, shown as "." for a bare name.
                 ASSERT_EQ(chown(s.path("OUT.CMP").c_str(), nobody_uid, nobody_gid), 0);
                 chmod(s.path("OUT.CMP").c_str(), 0644);
             },
         .args = pack_out,
         .status = 1,
         .err = "vespik-file: OUT.CMP: cannot make the file that replaces it, in .: Permission "
                "denied\n",
         .holds = unchanged,
         .needs_root = true,
         .as_nobody = true},
        {.what = "a read-only file for root: written, as > writes it",
         .make = old_file("OUT.CMP", 0444),
         .args = pack_out,
         .holds = packed_with_mode("OUT.CMP", 0444),
         .needs_root = true},
        {.what = "a chain of symlinks: the links stay, the file at their end is replaced",
         .make =
             [](scene &s) {
                 mkdir(s.path("sub").c_str(), 0755);
                 mkdir(s.path("data").c_str(), 0755);
                 write_file(s.path("data/end.CMP"), old_out);
                 chmod(s.path("data/end.CMP").c_str(), 0640);
                 // A relative link is read from the directory that holds it. OUT.CMP leads to
                 // sub/link, and from sub its text ../data/end.CMP leads to data/end.CMP. Read
                 // from the test's directory instead, the same text would lead out of it.
                 ASSERT_EQ(symlink("../data/end.CMP", s.path("sub/link").c_str()), 0);
                 ASSERT_EQ(symlink("sub/link", s.path("OUT.CMP").c_str()), 0);
             },
         .args = pack_out,
         .holds =
             [&](scene &s, const command_result &r) {
                 EXPECT_EQ(link_text(s.path("OUT.CMP")), "sub/link");
                 EXPECT_EQ(link_text(s.path("sub/link")), "../data/end.CMP");
                 packed_with_mode("data/end.CMP", 0640)(s, r);
                 // The replacement is written where the chain ends and not beside OUT, so a
                 // forgotten temporary would show up in data. The outer list of names does not
                 // look into subdirectories, hence the two lists here.
                 EXPECT_EQ(names_in(s.path("data")), std::vector<std::string>{"end.CMP"});
                 EXPECT_EQ(names_in(s.path("sub")), std::vector<std::string>{"link"});
             },
         .names = {"OUT.CMP", "data", "in.CMP", "in.txt", "sub"}},
        {.what = "a dangling symlink: the file it names is made",
         .make = [](scene &s) { ASSERT_EQ(symlink("made.CMP", s.path("OUT.CMP").c_str()), 0); },
         .args = pack_out,
         .holds =
             [](scene &s, const command_result &) {
                 // The link must still be a link: a rename onto OUT.CMP itself would have put a
                 // regular file in its place and made.CMP would not exist.
                 EXPECT_EQ(link_text(s.path("OUT.CMP")), "made.CMP");
                 EXPECT_EQ(read_file(s.path("made.CMP")), three_packed);
             },
         .names = {"OUT.CMP", "in.CMP", "in.txt", "made.CMP"}},
        {.what = "a dangling symlink into no directory: the message names OUT",
         .make =
             [](scene &s) { ASSERT_EQ(symlink("nowhere/x.CMP", s.path("OUT.CMP").c_str()), 0); },
         .args = pack_out,
         .status = 1,
         .err = "vespik-file: OUT.CMP: No such file or directory\n",
         .holds =
             [](scene &s, const command_result &) {
                 EXPECT_EQ(link_text(s.path("OUT.CMP")), "nowhere/x.CMP");
             }},
        {.what = "a FIFO with a reader: written through, the FIFO stays",
         .make =
             [](scene &s) {
                 ASSERT_EQ(mkfifo(s.path("OUT.CMP").c_str(), 0644), 0);
                 // Open for both, so that neither end waits for the other; what
                 // is written stays in the pipe until read here.
                 s.fifo = open(s.path("OUT.CMP").c_str(), O_RDWR | O_NONBLOCK);
                 ASSERT_GE(s.fifo, 0);
             },
         .args = pack_out,
         .holds =
             [](scene &s, const command_result &) {
                 char bytes[4096];
                 // The descriptor does not block, so if the program wrote nothing this read fails
                 // at once instead of hanging the test. The failure becomes an empty string, which
                 // then differs from the expected bytes.
                 ssize_t n = read(s.fifo, bytes, sizeof bytes);
                 EXPECT_EQ(std::string(bytes, n > 0 ? static_cast<std::size_t>(n) : 0),
                           three_packed);
                 EXPECT_TRUE(S_ISFIFO(status_of(s.path("OUT.CMP")).st_mode));
             }},
        {.what = "a character device: written through, the device stays",
         .make =
             [](scene &s) {
                 // Making a device node takes root. What is written to this one is discarded, so
                 // the check looks at the node: a program that renamed a new file over it would
                 // leave a regular file, and one that made a device anew would have to match the
                 // number.
                 ASSERT_EQ(mknod(s.path("OUT.CMP").c_str(), S_IFCHR | 0666, null_device), 0);
             },
         .args = pack_out,
         .holds =
             [](scene &s, const command_result &) {
                 struct stat st = status_of(s.path("OUT.CMP"));
                 EXPECT_TRUE(S_ISCHR(st.st_mode));
                 EXPECT_EQ(st.st_rdev, null_device);
             },
         .needs_root = true},
        {.what = "a socket: refused, as > refuses it",
         .make =
             [](scene &s) {
                 int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                 sockaddr_un address{};
                 address.sun_family = AF_UNIX;
                 std::string name = s.path("OUT.CMP");
                 // Strictly less, so that at least one zero byte of the zero-filled address
                 // remains after the name as its end. A temporary directory with a long path stops
                 // the case here, before a name cut short could be bound.
                 ASSERT_LT(name.size(), sizeof address.sun_path);
                 name.copy(address.sun_path, name.size());
                 ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
                 // Closing the descriptor does not remove the name, so a socket file with nobody
                 // behind it remains. Opening such a file gives ENXIO on Linux, whose text is the
                 // "No such device or address" expected below.
                 close(fd);
             },
         .args = pack_out,
         .status = 1,
         .err = "vespik-file: OUT.CMP: No such device or address\n",
         .holds =
             [](scene &s, const command_result &) {
                 EXPECT_TRUE(S_ISSOCK(status_of(s.path("OUT.CMP")).st_mode));
             }},
        {.what = "/dev/stdout going to a file: written to standard output",
         .args = {"pack", "in.txt", "-o", "/dev/stdout"},
         .holds = on_standard_output(three_packed),
         .names = only_input},
        {.what = "/dev/stdout going to a pipe: written to standard output",
         .args = {"pack", "in.txt", "-o", "/dev/stdout"},
         .holds = on_standard_output(three_packed),
         .names = only_input,
         .output_pipe = true},
        {.what = "/dev/fd/1 going to a file: written to standard output",
         .args = {"unpack", "in.CMP", "-o", "/dev/fd/1"},
         .holds = on_standard_output(three),
         .names = only_input},
        {.what = "a name at the file system's limit: the temporary's name fits beside it",
         .args = {"pack", "in.txt", "-o", longest_name},
         .holds =
             [&](scene &s, const command_result &) {
                 EXPECT_EQ(read_file(s.path(longest_name)), three_packed);
             },
         .names = {"in.CMP", "in.txt", longest_name}},
        {.what = "the text itself: packed in its place",
         .args = {"pack", "in.txt", "-o", "in.txt"},
         .holds =
             [](scene &s, const command_result &) {
                 // Input and output are one file. A program that emptied OUT before reading would
                 // have lost the text; the complete packed result shows that the old contents
                 // stayed readable until the new ones took the name.
                 EXPECT_EQ(read_file(s.path("in.txt")), three_packed);
             },
         .names = only_input},
        {.what = "the sayings file itself, through a symlink: unpacked in its place",
         .make = [](scene &s) { ASSERT_EQ(symlink("in.CMP", s.path("OUT.CMP").c_str()), 0); },
         .args = {"unpack", "OUT.CMP", "-o", "in.CMP"},
         .holds =
             [](scene &s, const command_result &) {
                 EXPECT_EQ(read_file(s.path("in.CMP")), three);
                 // The same file is read through the link and written by its own name. The link is
                 // not touched, so it now leads to the unpacked text.
                 EXPECT_EQ(link_text(s.path("OUT.CMP")), "in.CMP");
             }},
        {.what = "a file on a file system that refuses chmod: replaced, with the mode it was "
                 "made with",
         .make =
             [](scene &s) {
                 s.bindfs("--chmod-deny", s.path("under"), s.path("fuse"));
                 write_file(s.path("under/OUT.CMP"), old_out);
                 // Set through under, where chmod still works; through fuse it would be refused.
                 // The old mode 0640 differs from the one expected afterwards, so the check can
                 // tell a copied mode from one left as it was at creation.
                 chmod(s.path("under/OUT.CMP").c_str(), 0640);
             },
         .args = {"pack", "in.txt", "-o", "fuse/OUT.CMP"},
         .holds =
             [](scene &s, const command_result &) {
                 EXPECT_EQ(read_file(s.path("fuse/OUT.CMP")), three_packed);
                 // 0600 and not the old 0640: the mode cannot be copied here, and the failure to
                 // do so neither stops the replacement nor opens the file to more users. It is
                 // read in under, past the mount.
                 EXPECT_EQ(status_of(s.path("under/OUT.CMP")).st_mode & 07777, 0600u);
                 EXPECT_EQ(names_in(s.path("under")), std::vector<std::string>{"OUT.CMP"});
             },
         .names = {"fuse", "in.CMP", "in.txt", "under"},
         .unless = why_no_fuse},
        {.what = "absent on a file system that refuses chmod: made as > makes it",
         .make = [](scene &s) { s.bindfs("--chmod-deny", s.path("under"), s.path("fuse")); },
         .args = {"pack", "in.txt", "-o", "fuse/OUT.CMP"},
         .holds =
             [](scene &s, const command_result &) {
                 EXPECT_EQ(read_file(s.path("fuse/OUT.CMP")), three_packed);
                 // With no old file there is no mode to carry over, and the one given at creation
                 // must already be right, since no later chmod could mend it. With a umask of 022
                 // that is 0644.
                 EXPECT_EQ(status_of(s.path("under/OUT.CMP")).st_mode & 07777, 0666 & ~umask_now());
                 EXPECT_EQ(names_in(s.path("under")), std::vector<std::string>{"OUT.CMP"});
             },
         .names = {"fuse", "in.CMP", "in.txt", "under"},
         .unless = why_no_fuse},
        {.what = "a file bound onto OUT: refused, as no rename replaces a mount point",
         .make =
             [](scene &s) {
                 std::string bound = make_temp_dir() + "/bound";
                 write_file(bound, old_out);
                 // A file can only be bound onto a name that exists, so an empty one is made
                 // first. Once bound, OUT.CMP shows the other file's contents, and the check for
                 // unchanged contents therefore reads the bound file. It lies in another
                 // directory, to keep this one's names as the table expects.
                 write_file(s.path("OUT.CMP"), "");
                 s.bind(bound, s.path("OUT.CMP"));
             },
         .args = pack_out,
         .status = 1,
         .err = "vespik-file: OUT.CMP: cannot be replaced: it is a mount point (write it with > "
                "OUT.CMP)\n",
         .holds = unchanged,
         .unless = why_no_mounts},
        {.what = "another user's file in a sticky directory: refused, saying why",
         .make =
             [](scene &s) {
                 mkdir(s.path("sticky").c_str(), 01777);
                 // mkdir applies the umask: with 022 the line above gives 01755, in which nobody
                 // could not make a file at all, and the case would fail for another reason. chmod
                 // sets the full 01777.
                 chmod(s.path("sticky").c_str(), 01777);
                 write_file(s.path("sticky/OUT.CMP"), old_out);
                 // Anyone may write the file, so opening it succeeds and the sticky bit alone is
                 // in the way: in such a directory only the owner of the file or of the directory
                 // may rename over it, and here both are root.
                 chmod(s.path("sticky/OUT.CMP").c_str(), 0666);
             },
         .args = {"pack", "in.txt", "-o", "sticky/OUT.CMP"},
         .status = 1,
         .err = "vespik-file: sticky/OUT.CMP: cannot be replaced: it is another user's file in a "
                "sticky directory (write it with > sticky/OUT.CMP)\n",
         .holds =
             [](scene &s, const command_result &) {
                 EXPECT_EQ(read_file(s.path("sticky/OUT.CMP")), old_out);
                 EXPECT_EQ(names_in(s.path("sticky")), std::vector<std::string>{"OUT.CMP"});
             },
         .names = {"in.CMP", "in.txt", "sticky"},
         .needs_root = true,
         .as_nobody = true},
        {.what = "a FIFO, and the text is refused: its reader gets end of file",
         .make =
             [](scene &s) {
                 write_file(s.path("in.txt"), "only\n");
                 // The FIFO must exist before the fork, since the child opens it by name. The
                 // child's open then waits for a writer, so it ends with 0 only if the program
                 // opens OUT and closes it again although the text is refused. Were OUT never
                 // opened, the reader would wait on and the check below would fail.
                 ASSERT_EQ(mkfifo(s.path("OUT.CMP").c_str(), 0644), 0);
                 s.reader = fork();
                 if (s.reader == 0) {
                     // Waits for a writer, then for its end: 0 on end of file.
                     int fd;
                     while ((fd = open(s.path("OUT.CMP").c_str(), O_RDONLY)) < 0 && errno == EINTR)
                         ;
                     char byte;
                     ssize_t n = 0;
                     while (fd >= 0 && (n = read(fd, &byte, 1)) < 0 && errno == EINTR)
                         ;
                     // Told apart for the failure message: 2 could not open the FIFO, 3 could not
                     // read it, 4 got a byte where none should come, 0 met end of file. _exit
                     // keeps the child from running the test program's own exit work a second
                     // time.
                     _exit(fd < 0 ? 2 : n < 0 ? 3 : n > 0 ? 4 : 0);
                 }
             },
         .args = pack_out,
         .status = 1,
         .err = "in.txt:2:1: error: only one saying: a sayings file needs at least 2, since "
                "vespik never prints the last one left\n",
         .holds =
             [](scene &s, const command_result &) {
                 int status = wait_at_most(s.reader, 60);
                 EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                     << (WIFEXITED(status) ? "exit " : "signal ")
                     << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
             }},
        {.what = "the input through a descriptor link, its name gone: refused, the input kept",
         .make =
             [](scene &s) {
                 write_file(s.path("gone.CMP"), three_packed);
                 s.held = open(s.path("gone.CMP").c_str(), O_RDONLY);
                 ASSERT_GE(s.held, 0);
                 // The file lives on through the open descriptor alone, so the order is open, then
                 // unlink. The link in /proc then gives a path that no longer exists, and there is
                 // no name that a replacement could take.
                 unlink(s.path("gone.CMP").c_str());
                 s.input = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(s.held);
             },
         .args = {"unpack", "-o", "/dev/stdin"},
         .status = 1,
         .err = "vespik-file: /dev/stdin: is the input, and no name leads to it that could be "
                "replaced: write to another file\n",
         .holds =
             [](scene &s, const command_result &) {
                 struct stat st {};
                 // Only the held descriptor still reaches the file, so its size is asked there. A
                 // program that had opened /dev/stdin for writing as > does would have cut it to
                 // 0.
                 ASSERT_EQ(fstat(s.held, &st), 0);
                 EXPECT_EQ(st.st_size, static_cast<off_t>(three_packed.size()));
             },
         .names = only_input},
    };
    for (bool named : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (named ? ", named temporary" : ""));
            // The need for root is settled first, so an ordinary user sees that reason and unless
            // is not called. The reason is printed in the first round only, as the second would
            // repeat it.
            std::string cannot = c.needs_root && !root ? "needs root" : c.unless();
            if (!cannot.empty()) {
                if (!named)
                    std::printf("skipped, %s: %s\n", cannot.c_str(), c.what);
                continue;
            }
            // Made anew for each case and destroyed at the end of the round or on the early
            // return, so mounts and descriptors of one case do not reach the next.
            scene s;
            s.dir = make_temp_dir();
            // Lets nobody enter the directory and read in it, but not make files there. A case
            // that needs more or less sets it in its own make, which runs after this.
            chmod(s.dir.c_str(), 0755);
            write_file(s.path("in.txt"), three);
            write_file(s.path("in.CMP"), three_packed);
            c.make(s);
            // An ASSERT inside make returns from that lambda only. Without this check the program
            // would run on a scene set up by half and give misleading failures.
            if (::testing::Test::HasFatalFailure())
                return;
            auto command = vespik_file_in(s.dir, c.args);
            command.input_path = s.input;
            if (named)
                without_unnamed_files(command);
            // Only root can start a program as another user. Otherwise the tester is already an
            // unprivileged user and the case runs as it is.
            if (c.as_nobody && root)
                command.user = nobody();
            command.output_pipe = c.output_pipe;
            auto r = run(command);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.err, c.err);
            c.holds(s, r);
            auto names = c.names;
            // Sorted here so that the table may list names in any order; the comparison is of
            // whole lists, which is how a temporary left beside OUT comes to light.
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names_in(s.dir), names);
        }
    }
}

// Text through a FIFO, as from a pipe: it cannot be read twice. A thread
// writes it once the program opens the FIFO.
struct fifo_text {
    std::string path = make_temp_dir() + "/text";
    std::thread writer;
    explicit fifo_text(const std::string &text) {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        // Opening a FIFO for writing waits until someone opens it for reading, so this happens in
        // a thread while the test goes on to start the program. The text is captured by value,
        // since the caller's string need not live as long as the thread.
        writer = std::thread([this, text] {
            sigset_t pipe_signal; // a program that stops reading gives EPIPE, not a signal
            sigemptyset(&pipe_signal);
            sigaddset(&pipe_signal, SIGPIPE);
            // Blocked in this thread alone, so the rest of the test program keeps its own handling
            // of the signal.
            pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
            int fd = open(path.c_str(), O_WRONLY);
            if (fd >= 0) {
                // The result is ignored on purpose: a program that fails early stops reading, and
                // a write cut short is then what should happen. The checks are made on the
                // program, not here.
                ssize_t written = write(fd, text.data(), text.size());
                static_cast<void>(written);
                close(fd);
            }
        });
    }
    // The thread holds this, and a copy would leave it with the path of another object.
    fifo_text(const fifo_text &) = delete;
    fifo_text &operator=(const fifo_text &) = delete;
    ~fifo_text() {
        // Waits for the writer, so the program must have opened the FIFO at some point, even in a
        // case where it fails; otherwise the thread stays in its open and this does not return.
        writer.join();
    }
};

TEST(Pack, KeepsItsScratchDataWhereTmpdirSays) {
    // Input from a FIFO cannot be read again, so pack needs scratch space for it, while a regular
    // file is simply read a second time. The third case shows this by succeeding with a TMPDIR
    // that does not exist.
    struct scratch_case {
        const char *what;
        const char *tmpdir; // under the test's directory
        int status;
        const char *err; // after the directory's path
        bool piped = true;
    };
    const scratch_case cases[] = {
        {"a directory: used, and left empty", "/scratch", 0, ""},
        {"no directory: the failure names it", "/none", 1, ": No such file or directory\n"},
        {"a regular file, read twice, needs none", "/none", 0, "", false},
    };
    for (bool named : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (named ? ", named temporary" : ""));
            if (std::string(c.tmpdir) == "/none" && under_valgrind()) {
                // valgrind keeps files of its own where TMPDIR says, and cannot start without.
                if (!named)
                    std::printf("skipped under valgrind: %s\n", c.what);
                continue;
            }
            std::string dir = make_temp_dir();
            mkdir((dir + "/scratch").c_str(), 0755);
            // Filled only for piped input. emplace builds the object in place, as it can be
            // neither copied nor moved. Declared within the round, it joins its thread before the
            // next case starts.
            std::optional<fifo_text> in;
            if (c.piped)
                in.emplace(three);
            else
                write_file(dir + "/scratch/in.txt", three);
            write_file(dir + "/OUT.CMP", old_out);
            auto command = vespik_file_in(
                dir, {"pack", c.piped ? in->path : "scratch/in.txt", "-o", "OUT.CMP"});
            command.env = {"TMPDIR=" + dir + c.tmpdir};
            if (named)
                without_unnamed_files(command);
            auto r = run(command);
            EXPECT_EQ(r.status, c.status);
            // For the failing case the text comes to "vespik-file: scratch space in DIR/none: No
            // such file or directory", with DIR the test's directory: the message names the value
            // of TMPDIR as it was given.
            EXPECT_EQ(r.err, c.status == 0
                                 ? ""
                                 : "vespik-file: scratch space in " + dir + c.tmpdir + c.err);
            EXPECT_EQ(read_file(dir + "/OUT.CMP"), c.status == 0 ? three_packed : old_out);
            // The regular input lies in scratch itself, so its name is expected there, while for
            // piped input the directory must be empty again.
            EXPECT_EQ(names_in(dir + "/scratch"),
                      c.piped ? std::vector<std::string>{} : std::vector<std::string>{"in.txt"});
            EXPECT_EQ(names_in(dir), (std::vector<std::string>{"OUT.CMP", "scratch"}));
        }
    }
}

// Text of about 900 KB, packed to far more than the limits below.
std::string big_text() {
    std::string text;
    // The running number makes each line different, and the text is the same on each call, so both
    // tests that use it work on known contents.
    for (int i = 0; i < 20000; ++i)
        text += "Saying " + std::to_string(i) + " says that the theory of evolution is good.\n";
    return text;
}

// A text rewritten between pack's two readings, its size and time of change
// kept (a writer through a shared mapping, a clock of whole seconds): the
// sums of the readings differ, and OUT is left as it was.
TEST(Pack, ATextRewrittenWithItsSizeAndTimeKeptLeavesOutAsItWas) {
    struct rewrite_case {
        const char *what;
        std::string before, after; // of the same size, sayings and findings
    };
    const std::string big = big_text();
    // Each pair differs in one byte: "it" becomes "at" in the first, and in the second the final
    // "d.\n" of the long text becomes "d!\n". The long one shows that the sums reach to the very
    // end of a text read in several blocks.
    const rewrite_case cases[] = {
        {"a word of a short text", "The theory\nof evolution\nis it\n",
         "The theory\nof evolution\nis at\n"},
        {"a byte of the last block of a text of several", big,
         big.substr(0, big.size() - 3) + "d!\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // With different sizes the change could be noticed from the size alone and the sums would
        // not be put to the test.
        ASSERT_EQ(c.before.size(), c.after.size());
        std::string dir = make_temp_dir();
        write_file(dir + "/t.txt", c.before);
        write_file(dir + "/after", c.after);
        make_old(dir + "/t.txt");
        write_file(dir + "/OUT.CMP", old_out);
        make_old(dir + "/OUT.CMP");
        // Taken after make_old, so that the comparison at the end covers the time stamps as the
        // program found them.
        const file_state out_before = state_of(dir + "/OUT.CMP");
        const file_state text_before = state_of(dir + "/t.txt");
        auto command = vespik_file_in(dir, {"pack", "t.txt", "-o", "OUT.CMP"});
        // The preloaded library does the rewriting from inside the program's own process.
        // REWRITE_NAME tells it which file to change and REWRITE_FROM where the new bytes are, so
        // no second process has to hit the moment between the two readings.
        command.preload = REWRITE_ON_SEEK_LIBRARY;
        command.env = {"REWRITE_NAME=t.txt", "REWRITE_FROM=" + dir + "/after"};
        auto r = run(command);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vespik-file: t.txt: changed while it was read\n");
        // The shim did rewrite it, and kept what a stamp of the file sees.
        const file_state text_after = state_of(dir + "/t.txt");
        // Compared with == inside EXPECT_TRUE, so that a failure does not print two long texts.
        EXPECT_TRUE(text_after.bytes == c.after);
        EXPECT_EQ(text_after.modified.tv_sec, text_before.modified.tv_sec);
        EXPECT_EQ(text_after.modified.tv_nsec, text_before.modified.tv_nsec);
        EXPECT_TRUE(state_of(dir + "/OUT.CMP") == out_before);
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"OUT.CMP", "after", "t.txt"}));
    }
}

TEST(Out, FailingHalfWayLeavesItAsItWas) {
    const std::string text = big_text();
    std::string dir = make_temp_dir();
    write_file(dir + "/in.txt", text);
    auto packed = run(vespik_file_in(dir, {"pack", "in.txt"}));
    ASSERT_EQ(packed.status, 0) << packed.err;
    // Counts the bytes after the first line. For "3\nabc" the size is 5 and the newline is at 1,
    // so the body is 5 - 1 - 1 = 3. The limits of two cases are set from this number.
    const std::size_t body = packed.out.size() - packed.out.find('\n') - 1;
    // The limit of 65536 and the read failure after 100000 bytes must both fall well inside the
    // packed data, or the faults would not come part way through.
    ASSERT_GT(body, 200000u);

    struct fault_case {
        const char *what = "";
        std::vector<std::string> args{};
        std::string out{};                  // the file that must survive
        std::optional<rlim_t> size_limit{}; // writes past it fail with EFBIG
        // A write past the limit raises SIGXFSZ, which by default kills the process. Ignored, it
        // leaves the write to fail with EFBIG. The table has both starts, and both must end in the
        // same message and status 1.
        bool ignore_sigxfsz = false;
        std::string fail_name{}; // reads of this file fail part way
        std::string err{};
    };
    const std::vector<std::string> pack = {"pack", "in.txt", "-o", "OUT.CMP"};
    const std::vector<std::string> unpack = {"unpack", "big.CMP", "-o", "out.txt"};
    // Where the limit is body + 1, the head in front of the body has at least a digit and a
    // newline, so the complete file exceeds the limit by one byte or more although the body alone
    // would fit.
    const fault_case cases[] = {
        // A regular file is packed straight into OUT's replacement.
        {.what = "pack, a write of OUT fails part way",
         .args = pack,
         .out = "OUT.CMP",
         .size_limit = 65536,
         .ignore_sigxfsz = true,
         .err = "vespik-file: OUT.CMP: File too large\n"},
        // The body fits, the head in front of it does not.
        {.what = "pack, the last write of OUT fails",
         .args = pack,
         .out = "OUT.CMP",
         .size_limit = static_cast<rlim_t>(body + 1),
         .ignore_sigxfsz = true,
         .err = "vespik-file: OUT.CMP: File too large\n"},
        {.what = "pack, with the size signal at its default",
         .args = pack,
         .out = "OUT.CMP",
         .size_limit = static_cast<rlim_t>(body + 1),
         .err = "vespik-file: OUT.CMP: File too large\n"},
        {.what = "unpack, a write fails",
         .args = unpack,
         .out = "out.txt",
         .size_limit = 65536,
         .ignore_sigxfsz = true,
         .err = "vespik-file: out.txt: File too large\n"},
        {.what = "unpack, with the size signal at its default",
         .args = unpack,
         .out = "out.txt",
         .size_limit = 65536,
         .err = "vespik-file: out.txt: File too large\n"},
        {.what = "unpack, a read fails",
         .args = unpack,
         .out = "out.txt",
         .fail_name = "big.CMP",
         .err = "vespik-file: big.CMP: Input/output error\n"},
        {.what = "pack, a read fails",
         .args = pack,
         .out = "OUT.CMP",
         .fail_name = "in.txt",
         .err = "vespik-file: in.txt: Input/output error\n"},
    };
    for (const auto &f : cases) {
        std::string work = make_temp_dir();
        write_file(work + "/in.txt", text);
        write_file(work + "/big.CMP", packed.out);
        // Both outputs exist in each case, whichever one the program writes, so one list of names
        // taken before the run serves for pack and unpack alike.
        for (const char *out : {"/OUT.CMP", "/out.txt"}) {
            write_file(work + out, old_out);
            make_old(work + out);
        }
        const auto before = names_in(work);
        const file_state kept = state_of(work + "/" + f.out);
        auto c = vespik_file_in(work, f.args);
        c.timeout_seconds = 60;
        if (f.size_limit)
            c.limits.emplace_back(RLIMIT_FSIZE, *f.size_limit);
        if (f.ignore_sigxfsz)
            c.ignored_signals.push_back(SIGXFSZ);
        if (!f.fail_name.empty()) {
            c.preload = FAILING_READ_LIBRARY;
            c.env.push_back("FAIL_NAME=" + f.fail_name);
            c.env.push_back("FAIL_AFTER=100000");
        }
        auto r = run(c);
        EXPECT_FALSE(r.timed_out) << f.what;
        // No signal may have ended the program, not even where SIGXFSZ was left at its default: it
        // has to live on to report the error and clear up.
        EXPECT_EQ(r.signal, 0) << f.what;
        EXPECT_EQ(r.status, 1) << f.what;
        EXPECT_EQ(r.err, f.err) << f.what;
        EXPECT_EQ(r.out, "") << f.what;
        // The state taken before the run must match in full, so a file rewritten with the same
        // bytes but a new time would be caught too.
        EXPECT_TRUE(state_of(work + "/" + f.out) == kept) << f.what;
        EXPECT_EQ(names_in(work), before) << f.what;
    }
}

// Whether process pid has a file open in dir: the output it is writing.
bool writes_into(pid_t pid, const std::string &dir) {
    // The links in /proc show resolved paths, so the directory is resolved as well: with a symlink
    // anywhere in dir, the two would otherwise not match.
    char real[PATH_MAX];
    if (realpath(dir.c_str(), real) == nullptr)
        return false;
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    // rfind from position 0 asks whether the link starts with the directory. The slash at the end
    // keeps /tmp/a from matching /tmp/ab. An unnamed temporary is found as well, because Linux
    // shows it under the directory it was made in.
    for (const auto &fd : names_in(fds))
        if (link_text(fds + "/" + fd).rfind(std::string(real) + "/", 0) == 0)
            return true;
    return false;
}

TEST(Out, SignalsLeaveItWholeOrAsItWasAndNothingBeside) {
    struct signal_case {
        const char *what;
        int signal;
        bool named;            // the named temporary, as where unnamed files are missing
        bool ignored_at_start; // by the parent: nohup, or a script's trap '' SIG
        bool moved = false;    // OUT's directory renamed while it is being written
    };
    // KILL, USR1 and ALRM are tried only with the unnamed temporary, which the kernel drops with
    // the process. A named one would stay behind, since the program gets no chance to remove it.
    // Signal 0 stands for sending none.
    const signal_case cases[] = {
        {"TERM", SIGTERM, false, false},
        {"TERM, named temporary", SIGTERM, true, false},
        {"INT, named temporary", SIGINT, true, false},
        {"HUP, named temporary", SIGHUP, true, false},
        {"KILL", SIGKILL, false, false},
        {"USR1, not caught", SIGUSR1, false, false},
        {"ALRM, not caught", SIGALRM, false, false},
        {"INT ignored at start, named temporary", SIGINT, true, true},
        {"HUP ignored at start, named temporary", SIGHUP, true, true},
        {"TERM ignored at start, named temporary", SIGTERM, true, true},
        {"INT ignored at start", SIGINT, false, true},
        {"TERM, the directory moved meanwhile, named temporary", SIGTERM, true, false, true},
        {"no signal, the directory moved meanwhile: OUT replaced in it", 0, false, false, true},
        {"no signal, the directory moved meanwhile, named temporary", 0, true, false, true},
    };
    // Enough text that a temporary would hold much of it when the signal comes.
    std::string lines;
    for (int i = 0; i < 4000; ++i)
        lines += "the saying number " + std::to_string(i) + "\n";
    // A program that died anyway makes the rest of its input fail, not end the test.
    struct pipe_signal_ignored {
        // Set when the object is made and restored by its destructor, so the old handling also
        // comes back when an ASSERT leaves the test early.
        void (*before)(int) = std::signal(SIGPIPE, SIG_IGN);
        ~pipe_signal_ignored() {
            std::signal(SIGPIPE, before);
        }
    } during_the_test;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ignored_at_start && (programs_emulated() || under_valgrind())) {
            // qemu-user and valgrind let a signal that the program ignores
            // interrupt its read (EINTR), which a kernel never does.
            std::printf("skipped under %s: %s\n", under_valgrind() ? "valgrind" : "the emulator",
                        c.what);
            continue;
        }
        // The FIFO has a directory of its own, so that dir holds nothing but OUT.txt and what the
        // program makes beside it; the counts of names below depend on that.
        std::string dir = make_temp_dir(), feed_dir = make_temp_dir();
        std::string fifo = feed_dir + "/input";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        write_file(dir + "/OUT.txt", old_out);
        pid_t pid = fork();
        if (pid == 0) {
            // Ignored signals stay ignored across exec, and this test ignores SIGPIPE itself. The
            // defaults therefore come first and the case's own signal is ignored after them; the
            // other order would undo it.
            default_signal_actions();
            if (c.ignored_at_start)
                signal(c.signal, SIG_IGN);
            // OUT named from the directory above, which a move of its own
            // directory leaves where it was.
            std::size_t slash = dir.rfind('/');
            // Waits until the test opens the writing end, and that open waits for this one in
            // turn, so both sides get past it together. If the child ended earlier, the parent
            // would be left waiting there.
            int in = open(fifo.c_str(), O_RDONLY);
            if (in < 0 || dup2(in, 0) < 0 || chdir(dir.substr(0, slash).c_str()) != 0)
                _exit(127);
            // With dir as /tmp/x the child now stands in /tmp and OUT is x/OUT.txt. The name thus
            // runs through the directory that some cases move away.
            exec_program(VESPIK_FILE_PROGRAM, {"unpack", "-o", dir.substr(slash + 1) + "/OUT.txt"},
                         c.named ? NO_TMPFILE_LIBRARY : "");
            _exit(127);
        }
        int feed = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(feed, 0);
        std::string head = "9999\n" + lines;
        // The text is about 91,000 bytes and a Linux pipe holds 65,536 by default, so this write
        // does not return until the program has read a good part. The first line is the head and
        // does not appear in the expected output.
        ASSERT_EQ(write(feed, head.data(), head.size()), static_cast<ssize_t>(head.size()));
        // It waits for the rest with its output open; then comes the signal.
        for (int tries = 0; tries < 500 && !writes_into(pid, dir); ++tries)
            usleep(10000);
        // The loop above gives the program up to 500 times 10 ms to open its output. A signal sent
        // before that would find nothing to clean up and prove nothing.
        EXPECT_TRUE(writes_into(pid, dir));
        if (c.named) {
            // OUT.txt and the temporary: this makes sure that the named one is really there at the
            // moment the signal comes, so that its absence afterwards counts.
            EXPECT_EQ(names_in(dir).size(), 2u);
        }
        if (c.moved) {
            // Into a folder of its own, which goes when the tests end.
            std::string moved = make_temp_dir() + "/moved";
            // A rename leaves open files and directories usable, but the path given to the program
            // now leads nowhere. All that follows is looked for under the new name, so the
            // replacement or the clean-up must have taken place in the moved directory.
            ASSERT_EQ(rename(dir.c_str(), moved.c_str()), 0);
            dir = moved;
        }
        // Without a signal, or with one that was ignored, the input comes to its end.
        const bool ends = c.signal == 0 || c.ignored_at_start;
        if (c.signal != 0)
            kill(pid, c.signal);
        if (ends) {
            usleep(100000); // time for the signal to have its effect, if it had one
            EXPECT_EQ(write(feed, "the end\n", 8), 8);
            close(feed);
        }
        // Otherwise the input stays open until the signal has ended the run,
        // however late it is delivered (valgrind delivers it late): the end of
        // the input must never come first.
        int status = wait_at_most(pid, 60);
        if (!ends)
            close(feed);
        if (ends) {
            // The run must end as if no signal had come, with the last line, written after it, in
            // the output too.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(read_file(dir + "/OUT.txt"), lines + "the end\n");
        } else {
            // The process must have died of the signal itself and not have exited with some
            // status, so that whoever started it, a shell for instance, can see the interruption.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
            EXPECT_EQ(read_file(dir + "/OUT.txt"), old_out);
        }
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"OUT.txt"});
    }
}

// A new descriptor takes the lowest free number. If a program starts with 0, 1 or 2 closed, the
// next file it opens gets that number, and is then read as standard input or written to as output
// or error. The cases expect either a refusal naming the stream or a correct result, with the
// files around untouched.
TEST(StandardStreams, ClosedOnesAreRefusedByNameAndNeverTakeAFile) {
    const std::string no_input = "vespik-file: standard input: Bad file descriptor\n";
    const std::string no_output = "vespik-file: standard output: Bad file descriptor\n";
    const std::vector<std::string> pack_text = {"pack", "in.txt", "-o", "OUT.CMP"};
    struct closed_case {
        const char *what = "";
        std::vector<std::string> args{};
        bool input = false, output = false, error = false; // closed at start
        int status = 0;
        // Compared only when standard error is open. With it closed there is nowhere for a message
        // to go and the loop expects nothing.
        std::string err{};
        std::string out_file = old_out; // OUT.CMP afterwards
        std::string text = three;       // in.txt
    };
    const closed_case cases[] = {
        {.what = "pack -o OUT, reading standard input",
         .args = {"pack", "-o", "OUT.CMP"},
         .input = true,
         .status = 1,
         .err = no_input},
        {.what = "pack to standard output, reading standard input",
         .args = {"pack"},
         .input = true,
         .status = 1,
         .err = no_input},
        {.what = "unpack -o OUT, reading standard input",
         .args = {"unpack", "-o", "OUT.CMP"},
         .input = true,
         .status = 1,
         .err = no_input},
        {.what = "check, reading standard input",
         .args = {"check"},
         .input = true,
         .status = 1,
         .err = no_input},
        {.what = "pack TEXT -o OUT", .args = pack_text, .input = true, .out_file = three_packed},
        {.what = "pack TEXT -o OUT, input and error closed",
         .args = pack_text,
         .input = true,
         .error = true,
         .out_file = three_packed},
        // A file opened as descriptor 2 would get the warning written into it.
        {.what = "pack TEXT -o OUT with a warning, input and error closed",
         .args = pack_text,
         .input = true,
         .error = true,
         .out_file = "3\n\x93 \x82\n\n\x88 \xbf\n",
         .text = "The theory\n\nis it\n"},
        {.what = "pack TEXT -o OUT, all three closed",
         .args = pack_text,
         .input = true,
         .output = true,
         .error = true,
         .out_file = three_packed},
        {.what = "pack TEXT to standard output",
         .args = {"pack", "in.txt"},
         .output = true,
         .status = 1,
         .err = no_output},
        {.what = "unpack CMP to standard output",
         .args = {"unpack", "in.CMP"},
         .output = true,
         .status = 1,
         .err = no_output},
        {.what = "pack TEXT -o /dev/stdout: the closed stream under another name",
         .args = {"pack", "in.txt", "-o", "/dev/stdout"},
         .output = true,
         .status = 1,
         .err = no_output},
        {.what = "pack /dev/stdin -o OUT: the closed stream under another name",
         .args = {"pack", "/dev/stdin", "-o", "OUT.CMP"},
         .input = true,
         .status = 1,
         .err = no_input},
        {.what = "pack TEXT -o /dev/null: a device that is not the closed stream",
         .args = {"pack", "in.txt", "-o", "/dev/null"},
         .output = true},
        {.what = "check CMP, its report to standard output",
         .args = {"check", "in.CMP"},
         .output = true,
         .status = 1,
         .err = no_output},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        write_file(dir + "/in.txt", c.text);
        write_file(dir + "/in.CMP", three_packed);
        write_file(dir + "/OUT.CMP", old_out);
        auto command = vespik_file_in(dir, c.args);
        // Standard input has real contents in the cases that leave it open, so a program that read
        // it by mistake would get a valid text and not an empty one.
        command.input_path = dir + "/in.txt";
        command.close_input = c.input;
        command.close_output = c.output;
        command.close_error = c.error;
        auto r = run(command);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.error ? "" : c.err);
        EXPECT_EQ(r.out, "");
        // Both inputs are compared as well as OUT, since a stray message or output could land in
        // whichever file had taken a closed stream's number.
        EXPECT_EQ(read_file(dir + "/in.txt"), c.text);
        EXPECT_EQ(read_file(dir + "/in.CMP"), three_packed);
        EXPECT_EQ(read_file(dir + "/OUT.CMP"), c.out_file);
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"OUT.CMP", "in.CMP", "in.txt"}));
    }
}

} // namespace
