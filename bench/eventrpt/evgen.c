/* evgen: writes a large event log in the monitor's line format to standard
 * output, fast, for qvnrpt's benchmarks: outages and their ends, service
 * failures, alerts, saves, acknowledgements, map loads and service restarts
 * over a year, on one reported map ("Main.qvm") and on other maps.
 *
 *   evgen -n LINES -d DEVICES [-s SHARE%] [-o OTHER_DEVICES] [-S SEED]
 *
 * -d: devices of Main.qvm; -s: percent of the lines on Main.qvm (30);
 * -o: devices of the other nine maps together (9000). Same options, same bytes. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned long long state = 88172645463325252ull;
static unsigned long long next(void) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
static const char* const kKinds[5] = {"router", "switch", "server", "printer", "ap"};
static const char* const kServices[3] = {"HTTP", "SMTP", "Web"};

int main(int argc, char** argv) {
    long lines = 10000000, devices = 1000, others = 9000, share = 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        long v = atol(argv[i + 1]);
        if (!strcmp(argv[i], "-n")) lines = v;
        else if (!strcmp(argv[i], "-d")) devices = v;
        else if (!strcmp(argv[i], "-o")) others = v;
        else if (!strcmp(argv[i], "-s")) share = v;
        else if (!strcmp(argv[i], "-S")) state += (unsigned long long)v * 0x9E3779B97F4A7C15ull;
    }
    if (devices < 1 || others < 1) return 1;
    long total = devices + others;
    unsigned char* down = calloc((size_t)total, 1);    /* device is down */
    unsigned char* svcDown = calloc((size_t)total, 1); /* bit per service */
    static char out[1 << 20];
    setvbuf(stdout, out, _IOFBF, sizeof out);
    int year = 2001, month = 1, day = 1;
    long seconds = 0; /* of the day */
    for (long n = 0; n < lines; ++n) {
        seconds += (long)(next() % 7);
        if (seconds >= 86400) {
            seconds -= 86400;
            if (++day > kDays[month - 1]) {
                day = 1;
                if (++month > 12) { month = 1; ++year; }
            }
        }
        long date = year * 10000L + month * 100L + day;
        char stamp[32];
        snprintf(stamp, sizeof stamp, "%ld\t%02ld%02ld%02ld", date, seconds / 3600,
                 seconds / 60 % 60, seconds % 60);
        unsigned long long r = next();
        if (r % 100000 == 0) { printf("%s\tMain.qvm\tMap Main.qvm loaded\n", stamp); continue; }
        if (r % 50000 == 1) { printf("%s\tSVCDOWN\tQuorvane service stopped\n", stamp); continue; }
        if (r % 50000 == 2) { printf("%s\tSVCUP\tQuorvane service started\n", stamp); continue; }
        int own = (long)(r % 100) < share;
        long d = own ? (long)(next() % (unsigned long long)devices)
                     : devices + (long)(next() % (unsigned long long)others);
        const char* map = "Main.qvm";
        char mapName[32];
        if (!own) {
            snprintf(mapName, sizeof mapName, "Site%ld.qvm", 2 + (d - devices) % 9);
            map = mapName;
        }
        char device[32];
        snprintf(device, sizeof device, "%s%ld", kKinds[d % 5], d + 1);
        char address[32];
        snprintf(address, sizeof address, "10.%ld.%ld.%ld", own ? 1L : 2 + (d - devices) % 9,
                 d / 250, d % 250);
        unsigned long long what = next() % 100;
        if (down[d]) {
            down[d] = 0;
            printf("%s\t%s\tUP\t%s\t%s\tResponding again, missed %d\n", stamp, map, device,
                   address, (int)(1 + next() % 12));
        } else if (what < 40) {
            down[d] = 1;
            printf("%s\t%s\tDOWN\t%s\t%s\tNo response to poll\n", stamp, map, device, address);
        } else if (what < 75) {
            int s = (int)(next() % 3);
            if (svcDown[d] & (1 << s)) {
                svcDown[d] &= (unsigned char)~(1 << s);
                printf("%s\t%s\tSVCUP\t%s\t%s\t%s\tmissed %d\n", stamp, map, device, address,
                       kServices[s], (int)(1 + next() % 6));
            } else {
                svcDown[d] |= (unsigned char)(1 << s);
                printf("%s\t%s\tSVCDOWN\t%s\t%s\t%s\tnot responding\n", stamp, map, device,
                       address, kServices[s]);
            }
        } else if (what < 92) {
            printf("%s\t%s\talert\tBeep :%s  : round trip %d ms, over the threshold\n", stamp, map,
                   device, (int)(200 + next() % 800));
        } else if (what < 97) {
            printf("%s\t%s\tINFO\tMap %s saved\n", stamp, map, map);
        } else {
            printf("%s\t%s\tACK\tThe console acknowledged all on map %s\n", stamp, map, map);
        }
    }
    free(down);
    free(svcDown);
    return 0;
}
