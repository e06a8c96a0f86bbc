// A small read-only FUSE file system for the tests: COUNT files f000.3dz,
// f001.3dz, ... of 32 bytes each, whose header field says "TPC-<index>".
// It can make one file slow (its reads wait until ".go" is opened, or 30
// seconds), one file fail (its reads answer EIO) and every read take a
// while, and it keeps what it saw: ".stats" tells the most files open at
// once, the files in the order they were opened and read, and those opened
// before ".go" was.
//
//   testfs MOUNTPOINT COUNT SLOW FAIL DELAY_US
//
// SLOW and FAIL are indices, -1 for none. Files are opened for direct I/O:
// each read a program makes reaches the file system as it was made, told
// apart from the pages the kernel reads ahead.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t fileSize = 32;
constexpr size_t listSize = size_t(1) << 20;

int count;
int slowIndex = -1;
int failIndex = -1;
long delayMicroseconds;

pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t released = PTHREAD_COND_INITIALIZER;
int go;
int openNow;
int mostOpen;
// The files by index, in the order things happened to them.
struct Seen
{
    std::string opened;
    std::string read;
    std::string readAhead;
    std::string openedBeforeGo;
};

Seen& Log()
{
    static Seen seen;
    return seen;
}

// A file's index from its path, -1 for anything else.
int IndexOf(const char* path)
{
    int index = -1;
    char end = 0;
    if (sscanf(path, "/f%d.3dz%c", &index, &end) != 1 || index < 0 || index >= count)
        return -1;
    char expected[32];
    snprintf(expected, sizeof expected, "/f%03d.3dz", index);
    return strcmp(path, expected) == 0 ? index : -1;
}

void Append(std::string& list, int index)
{
    if (!list.empty())
        list += ' ';
    list += std::to_string(index);
}

int GetAttributes(const char* path, struct stat* status, struct fuse_file_info* info)
{
    (void)info;
    memset(status, 0, sizeof *status);
    if (strcmp(path, "/") == 0) {
        status->st_mode = S_IFDIR | 0755;
        status->st_nlink = 2;
        return 0;
    }
    if (strcmp(path, "/.stats") == 0 || strcmp(path, "/.go") == 0 || IndexOf(path) >= 0) {
        status->st_mode = S_IFREG | 0444;
        status->st_nlink = 1;
        status->st_size = off_t(strcmp(path, "/.stats") == 0 ? listSize : fileSize);
        return 0;
    }
    return -ENOENT;
}

int ReadFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
               struct fuse_file_info* info, enum fuse_readdir_flags flags)
{
    (void)offset;
    (void)info;
    (void)flags;
    if (strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buffer, ".stats", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buffer, ".go", nullptr, 0, fuse_fill_dir_flags(0));
    for (int i = 0; i < count; ++i) {
        char name[32];
        snprintf(name, sizeof name, "f%03d.3dz", i);
        fill(buffer, name, nullptr, 0, fuse_fill_dir_flags(0));
    }
    return 0;
}

int Open(const char* path, struct fuse_file_info* info)
{
    if ((info->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    info->direct_io = 1;
    if (strcmp(path, "/.go") == 0) {
        pthread_mutex_lock(&lock);
        go = 1;
        pthread_cond_broadcast(&released);
        pthread_mutex_unlock(&lock);
        return 0;
    }
    if (strcmp(path, "/.stats") == 0)
        return 0;
    const int index = IndexOf(path);
    if (index < 0)
        return -ENOENT;
    pthread_mutex_lock(&lock);
    if (++openNow > mostOpen)
        mostOpen = openNow;
    Append(Log().opened, index);
    if (!go)
        Append(Log().openedBeforeGo, index);
    pthread_mutex_unlock(&lock);
    return 0;
}

// A close() waits for the flush of its file, but not for its release: the
// flush says when the program has let go of it.
int Flush(const char* path, struct fuse_file_info* info)
{
    (void)info;
    if (IndexOf(path) >= 0) {
        pthread_mutex_lock(&lock);
        --openNow;
        pthread_mutex_unlock(&lock);
    }
    return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* info)
{
    (void)info;
    std::string content;
    if (strcmp(path, "/.stats") == 0) {
        pthread_mutex_lock(&lock);
        const Seen& seen = Log();
        content = "most open " + std::to_string(mostOpen) + "\nopened " + seen.opened + "\nread " +
                  seen.read + "\nread ahead " + seen.readAhead + "\nopened before go " +
                  seen.openedBeforeGo + "\n";
        pthread_mutex_unlock(&lock);
    } else {
        const int index = IndexOf(path);
        if (index < 0)
            return 0;
        // A program's read comes as it was made (direct I/O); whole pages
        // from the start of the file are the kernel's reading ahead, which a
        // hint to it (posix_fadvise) starts.
        pthread_mutex_lock(&lock);
        const bool ahead = offset % 4096 == 0 && size % 4096 == 0;
        Append(ahead ? Log().readAhead : Log().read, index);
        if (index == slowIndex && !ahead) {
            struct timespec deadline;
            clock_gettime(CLOCK_REALTIME, &deadline);
            deadline.tv_sec += 30;
            while (!go && pthread_cond_timedwait(&released, &lock, &deadline) == 0) {
            }
        }
        pthread_mutex_unlock(&lock);
        if (delayMicroseconds > 0)
            usleep(useconds_t(delayMicroseconds));
        if (index == failIndex)
            return -EIO;
        char field[16];
        snprintf(field, sizeof field, "TPC-%03d", index);
        content.assign(fileSize, '\0');
        content.replace(2, strlen(field), field);
    }
    if (size_t(offset) >= content.size())
        return 0;
    size = std::min(size, content.size() - size_t(offset));
    memcpy(buffer, content.data() + offset, size);
    return int(size);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 6) {
        fprintf(stderr, "usage: testfs MOUNTPOINT COUNT SLOW FAIL DELAY_US\n");
        return 2;
    }
    count = atoi(argv[2]);
    slowIndex = atoi(argv[3]);
    failIndex = atoi(argv[4]);
    delayMicroseconds = atol(argv[5]);
    fuse_operations operations{};
    operations.getattr = GetAttributes;
    operations.open = Open;
    operations.read = Read;
    operations.flush = Flush;
    operations.readdir = ReadFolder;
    std::string foreground = "-f", options = "-o", readOnly = "ro";
    char* fuseArguments[] = {argv[0],         foreground.data(), options.data(),
                             readOnly.data(), argv[1],           nullptr};
    return fuse_main(5, fuseArguments, &operations, nullptr);
}
