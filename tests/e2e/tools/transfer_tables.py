# The transfer's tables as the tests read them from the company's files:
#   transfer_tables.py COMPANY payroll    payroll's items K010, N010, N008 of every employee
#   transfer_tables.py COMPANY expected   the same sums from NIEOBEC's benefits of the payroll month
#   transfer_tables.py COMPANY stop PID KIND ITEMS READY
#                                         once DANE_WE holds ITEMS records, stops the program PID at
#                                         a moment of KIND (zasilki_transfer_killed.sh; noted-network:
#                                         noted, on a network file system) and prints where it
#                                         stands; makes the file READY once it watches
import datetime, fcntl, glob, os, signal, struct, sys, time
from dbf_layout import layout

company, what = sys.argv[1], sys.argv[2]

def records(path):
    b = open(path, 'rb').read()
    n, hlen, rlen, fields = layout(b)
    for i in range(n):
        r = b[hlen + i * rlen:hlen + (i + 1) * rlen]
        if len(r) == rlen and r[:1] != b'*':
            yield {f: r[o:o + l] for f, (o, l) in fields.items()}

def record(path, recno):
    with open(path, 'rb') as f:
        b = f.read(4096)
        n, hlen, rlen, fields = layout(b)
        f.seek(hlen + (recno - 1) * rlen)
        r = f.read(rlen)
    return {f: r[o:o + l] for f, (o, l) in fields.items()}

def table(name):
    return company + '/' + name + '.dbf'

def count(name, files={}):
    if name not in files:
        files[name] = os.open(table(name), os.O_RDONLY)
    return struct.unpack('<I', os.pread(files[name], 4, 4))[0]

# The witness of a key write in progress, the last byte of the structural index's header: set,
# the index is behind its table until the writer clears it.
def writing(name):
    with open(company + '/' + name + '.cdx', 'rb') as f:
        return f.read(1024)[1023] == 1

def payroll():
    items = {}
    for r in records(table('DANE_WE')):
        code = r['kod'].decode().strip()
        items[(r['nr_prac'].decode().strip(), code)] = struct.unpack('<i', r['wartosc'][:4])[0]
    return items

def value(text):
    return None if text == '-' else int(text)

# The payroll calls a journal notes as pending, in their order: (employee, record, item, before,
# after, marks) each; none while none is pending or the journal is being written.
def pending_calls():
    for path in glob.glob(company + '/PRZEKAZ_*.JRN'):
        try:
            lines = open(path, 'rb').read().decode('ascii', 'replace').rstrip('\0').split('\n')
        except FileNotFoundError:  # the employee is done
            continue
        # Each call: ZAMIAR, the call, the marks after it, the marks before it, the benefit, and
        # DALEJ when more calls follow, KONIEC after the last.
        calls = []
        for at in range(0, len(lines) - 5, 6):
            block = lines[at:at + 6]
            if block[0] != 'ZAMIAR' or not block[5].startswith(('DALEJ', 'KONIEC')):
                break
            try:
                nr, recno, _, item, _, before, after = block[1].split('\t')
                place, kind, mark, amount, days = block[2].split('\t')
            except ValueError:  # read while the program wrote it
                break
            calls.append((nr.strip(), int(recno), item, value(before), value(after),
                          (place == 'T', kind.strip(), float(amount), float(days), mark.strip())))
            if block[5].startswith('KONIEC'):
                return calls
    return None

# Where the pending calls stand: the index of the last one payroll holds (-1: none), or a text
# when an item holds a value none of them leaves it at. The calls of an item follow one another.
def last_made(calls):
    items, last = payroll(), -1
    chains = {}
    for i, call in enumerate(calls):
        chains.setdefault((call[0], call[2]), []).append(i)
    for (nr, item), chain in chains.items():
        now = items.get((nr, item))
        if now == calls[chain[0]][3]:
            continue
        made = [k for k in chain if calls[k][4] == now]
        if not made:
            return 'odd: %s %s holds %s, noted %s before and %s after' % (nr, item, now, calls[chain[0]][3],
                                                                       calls[chain[-1]][4])
        last = max(last, made[0])
    return last

# noted: the next call is noted and not made; made: the last call payroll holds has no marks yet;
# marked: every call is made and marked, the journal not cleared yet.
def landing(calls=None):
    if calls is None:
        calls = pending_calls()
    if not calls:
        return 'none'
    last = last_made(calls)
    if isinstance(last, str):
        return last
    if last < 0:
        return 'none' if calls[0][3] == calls[0][4] else 'noted'
    nr, recno, item, before, after, noted = calls[last]
    r = record(table('NIEOBEC'), recno)
    num = lambda v: float(v.strip() or b'0')
    marks = (r['place'] == b'T', r['old_zas'].decode().strip(), num(r['old_wart']), num(r['old_dni']),
             r['old_nr'].decode().strip())
    if marks != noted:
        return 'made'
    return 'marked' if last == len(calls) - 1 else 'noted'

# Polls until cond() holds; a wait bounded only to end a test that went wrong.
def until(cond, what):
    deadline = time.monotonic() + 60
    while not cond():
        if time.monotonic() > deadline:
            sys.exit('waited for ' + what)
        time.sleep(0.0002)  # a short pause keeps the poll from taking a whole processor

def stopped(pid):
    os.kill(pid, signal.SIGSTOP)
    until(lambda: open('/proc/%d/stat' % pid).read().rsplit(')', 1)[1].split()[0] in 'Tt', 'the program to stop')

# Lets the stopped program run for a moment.
def step(pid):
    os.kill(pid, signal.SIGCONT)
    stopped(pid)

# Takes DANE_WE's header lock in a child process, which keeps it until it is killed or this
# process ends (a lock of this process would go with the first file of the table it closes).
# Shared, it stops an append and lets the index reads through, which take it shared on a network
# file system.
def hold_header_lock(shared=False):
    held, parent = os.pipe(), os.getpid()
    child = os.fork()
    if child == 0:
        fd, deadline = os.open(table('DANE_WE'), os.O_RDWR), time.monotonic() + 60
        while True:
            try:
                fcntl.lockf(fd, (fcntl.LOCK_SH if shared else fcntl.LOCK_EX) | fcntl.LOCK_NB, 1, 0x7FFFFFFE)
                break
            except OSError:
                if os.getppid() != parent or time.monotonic() > deadline:
                    os._exit(0)
        os.write(held[1], b'1')
        while os.getppid() == parent:
            time.sleep(0.01)
        os._exit(0)
    os.close(held[1])
    if not os.read(held[0], 1):
        sys.exit("DANE_WE's header lock was never free")
    os.close(held[0])
    return child

def release(holder):
    os.kill(holder, signal.SIGKILL)
    os.waitpid(holder, 0)

# A call noted to append a new item: with the header lock held elsewhere it cannot be made. One
# reading of the journal serves every question (the program goes on writing it meanwhile), and
# payroll read again may have moved past the moment.
def append_noted():
    calls = pending_calls()
    if not calls or landing(calls) != 'noted':
        return False
    last = last_made(calls)
    return not isinstance(last, str) and last + 1 < len(calls) and calls[last + 1][3] is None

def stop(pid, kind, items, ready):
    open(ready, 'w').close()
    until(lambda: count('DANE_WE') >= items, '%d payroll items' % items)
    if kind in ('noted', 'noted-network'):
        holder = hold_header_lock(kind == 'noted-network')
        until(append_noted, 'a call appending a payroll item')
        stopped(pid)
        release(holder)
        return
    stopped(pid)
    if kind == 'made':
        # The moment lasts a few microseconds (two unlocks between payroll's write and the
        # marks'), so stepping finds it by chance, and on a loaded machine seldom: a step lasts
        # until this process, which may lose its processor, sends the next SIGSTOP. The program
        # runs at the lowest priority meanwhile, so that such a step is short; a search that
        # sees 25 more payroll items appear gives up and the kill lands wherever the program
        # stands. The kill at every step of a call is tested in-process, where it is exact.
        os.setpriority(os.PRIO_PROCESS, pid, 19)
        deadline = time.monotonic() + 60
        while landing() != 'made' or writing('DANE_WE'):
            if time.monotonic() > deadline:
                sys.exit('the program never stood between a payroll call and its marks')
            if count('DANE_WE') >= items + 25:
                return
            step(pid)

if what == 'stop':
    pid, kind, items, ready = int(sys.argv[3]), sys.argv[4], int(sys.argv[5]), sys.argv[6]
    stop(pid, kind, items, ready)
    print(landing(), *[n for n in ('NIEOBEC', 'DANE_WE') if writing(n)] and ['writing'])
    sys.exit()

items = {}
if what == 'payroll':
    for (nr, code), v in payroll().items():
        if code in ('K010', 'N010', 'N008'):
            items[(nr, code)] = v
else:
    month = datetime.date.today().strftime('%Y%m')
    for r in records(table('NIEOBEC')):
        if (r['zasilek'] != b'Z10' or r['dat_wyp'][:6].decode() != month or r['czy_korekt'] == b'T'
                or int(float(r['status'])) not in (1, 3, 4, 7, 93, 94)):
            continue
        nr = r['nr_prac'].decode().strip()
        days, arrears = int(float(r['l_dni'])), int(float(r['dni_rob'] or b'0'))
        for code, v in (('K010', round(float(r['wartosc']) * 100)), ('N010', (days - arrears) * 100),
                        ('N008', arrears * 100)):
            items[(nr, code)] = items.get((nr, code), 0) + v
print(' '.join('%s:%s=%d' % (nr, code, v) for (nr, code), v in sorted(items.items()) if v))
