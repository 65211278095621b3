#!/usr/bin/env python3
"""Presses the shipped programs on real disks: disks that answer through storage stacks nobody in
this project wrote. A QEMU guest, booted from the machine's own Linux kernel with a busybox
initramfs, mounts this machine's root read-only over 9p and runs its Xvfb and Wine there; Wine
opens drive 0 as whatever the prefix's dosdevices/physicaldrive0 links to and hands the
program's pass-through request to Linux as SG_IO. The guest points that link at each disk in
turn while the end-to-end driver presses each program, and the kernel's own trace shows what
reached the disks.

The planted runs press each program once more on VMware's disk, from a folder that also holds
DLLs of this test's own under the names of those that the window and the dialog load after
start-up, with Windows' search order given to those names. Each planted DLL notes its loads; none
may happen once the program's own code has begun. A build without the main block's guard must
show such a load, or the runs could not tell.

Then, on VMware's disk, the Windows test kit's run-tests.cmd runs its real-drive step from the
unpacked kit, and must record VMware's message for both shipped programs, as the text rule gives
for what the drive answered the kit's own request. It runs once more from a kit whose programs
are broken builds (their checksums made to match, as a broken build would have them), presses
that only a drive that answers can judge: in the 32-bit program's place one whose button comes up
after its window and whose press shows its message from a message posted after the press came
back, which the kit must pass with VMware's message; in the 64-bit one's a press that shows
nothing, which it must fail naming what the drive answered.

usage: real_disks.py BUILD_DIR DRIVER PROGRAM32 PROGRAM64 WRONG_REQUEST_PROGRAM PLANTED_DLL32
                     PLANTED_DLL64 UNGUARDED_PROGRAM TESTING_PAGE KIT_ZIP SILENT_STANDIN64 DESKTOP_KEEPER
                     LATE_STANDIN32
"""
import dataclasses
import gzip
import hashlib
import html
import lzma
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
MODULES = ["virtio_pci", "virtio_scsi", "virtio_blk", "ahci", "sd_mod", "sg", "9pnet_virtio", "9p"]
FOUND = "检测到 VMware Workstation!!!"
TEST_IN_VMWARE = "请在VMware中测试!"
NO_MESSAGE = "no message"
SHOWN = {"found": FOUND, "test-in-vmware": TEST_IN_VMWARE, "none": NO_MESSAGE}
STACKS = {
    "scsi": "QEMU's SCSI disk (virtio-scsi)",
    "ata": "Linux's ATA translation (AHCI)",
    "virtio-blk": "virtio-blk, no SCSI",
    "none": "no drive 0",
}
# How long the guest may take from its start to its power-off, everything in it included.
GUEST_SECONDS = 2400
# The INQUIRY as the SCSI layer hands it to the disk's driver: the program's twelve-byte block.
INQUIRY_CDB = "12 00 00 00 40 00 00 00 00 00 00 00"


@dataclasses.dataclass
class Disk:
    label: str
    stack: str  # scsi, ata, virtio-blk or none
    identity: tuple  # scsi: vendor, product, revision; ata: model; virtio-blk: serial
    expect: str  # found, test-in-vmware or none
    what: str

    def sysfs(self):
        """The vendor and product Linux shows for the disk (virtio-blk: its serial)."""
        if self.stack == "scsi":
            return self.identity[0], self.identity[1]
        if self.stack == "ata":
            return "ATA", self.identity[0][:16].rstrip()
        if self.stack == "virtio-blk":
            return "-", self.identity[0]
        return "-", "-"

    def shown_identity(self):
        if self.stack == "scsi":
            return " / ".join(f"`{part}`" for part in self.identity)
        if self.stack == "ata":
            return f"`{self.identity[0]}` (seen as `ATA` / `{self.sysfs()[1]}`)"
        return "none"


# Real-world identities: VMware's, other hypervisors' and physical disks'.
DISKS = [
    Disk("vmware-scsi", "scsi", ("VMware", "Virtual disk", "2.0"), "found",
         "VMware's virtual SCSI disk"),
    Disk("vmware-lsi", "scsi", ("VMware,", "VMware Virtual S", "1.0"), "found",
         "VMware's older LSI Logic SCSI disk"),
    Disk("hyper-v", "scsi", ("Msft", "Virtual Disk", "1.0"), "found", "Hyper-V's virtual disk"),
    Disk("qemu", "scsi", ("QEMU", "QEMU HARDDISK", "2.5+"), "test-in-vmware", "QEMU's and KVM's disk"),
    Disk("seagate-sas", "scsi", ("SEAGATE", "ST600MM0006", "LS0A"), "test-in-vmware",
         "a physical SAS disk"),
    Disk("vmware-sata", "ata", ("VMware Virtual SATA Hard Drive",), "found",
         "VMware's virtual SATA disk"),
    Disk("virtualbox", "ata", ("VBOX HARDDISK",), "test-in-vmware", "VirtualBox's SATA disk"),
    Disk("samsung-ssd", "ata", ("Samsung SSD 870 EVO 1TB",), "test-in-vmware", "a physical SATA SSD"),
    Disk("virtio-blk", "virtio-blk", ("kelvorn-virtio",), "none", "a disk that speaks no SCSI"),
    Disk("no-drive", "none", (), "none", "no physical drive 0 at all"),
]
PROGRAMS = [("win32", "`Kelvorn.exe` (32-bit)"), ("win64", "`win64/Kelvorn.exe` (64-bit)")]
# The negative control: the same VMware disk, pressed with a deliberately wrong request.
CONTROL = "wrong-request.vmware-scsi"
CONTROL_DISK = DISKS[0]
# What the window and the dialog load by name after start-up, outside Windows' KnownDLLs.
PLANTED_NAMES = ["uxtheme", "dwmapi", "msimg32"]
PLANTED_CONTROL = "planted.unguarded"


@dataclasses.dataclass
class Run:
    name: str
    disk: Disk
    program: str  # the folder of programs/ in the share
    planted: bool = False  # with DLLs of ours beside the program

    @property
    def window(self):
        """Which of the program's windows the driver presses the disk in: one for the disks of
        each stack that answers (under Wine a process that has reached a disk through one stack
        reaches none through another, which Windows, whose drive 0 does not change under a
        running program, never meets), and one for the disks that answer nothing."""
        return "silent" if self.disk.expect == "none" else self.disk.stack

    @property
    def presses(self):
        """A silent disk's run presses twice: the second shows that the window takes it."""
        return 2 if self.disk.expect == "none" else 1


def runs():
    # Each program's runs follow each other: the driver presses one window of it on every disk.
    every = [Run(f"{disk.label}.{arch}", disk, arch) for arch, _ in PROGRAMS for disk in DISKS]
    planted = [Run(f"planted.{arch}", DISKS[0], f"planted-{arch}", True) for arch, _ in PROGRAMS]
    return every + [Run(CONTROL, CONTROL_DISK, "wrong-request")] + planted + [
        Run(PLANTED_CONTROL, DISKS[0], "planted-unguarded", True)]


def kernel():
    """The newest kernel in /boot whose modules are installed."""
    found = []
    for name in os.listdir("/boot"):
        match = re.fullmatch(r"vmlinuz-(.+)", name)
        if match and os.path.exists(f"/lib/modules/{match.group(1)}/modules.dep"):
            found.append(match.group(1))
    if not found:
        raise SystemExit("no kernel with modules in /boot: install linux-image-amd64")
    version = max(found, key=lambda v: [int(p) if p.isdigit() else 0 for p in re.split(r"[.-]", v)])
    return version, f"/boot/vmlinuz-{version}"


def system_tool(name):
    """A tool of the system's administration, which Debian keeps in /usr/sbin: a normal user's
    PATH lacks it, though any user may run it."""
    path = os.environ.get("PATH", os.defpath) + os.pathsep + "/usr/local/sbin:/usr/sbin:/sbin"
    found = shutil.which(name, path=path)
    if not found:
        raise SystemExit(f"{name} is not installed (it is in Debian's package kmod)")
    return found


def initramfs(version, work):
    """A busybox initramfs with the modules and the init; made once per kernel."""
    path = os.path.join(work, f"initramfs-{version}.cpio.gz")
    sources = [os.path.join(HERE, "init"), "/bin/busybox"]
    stamp = hashlib.sha256(b"".join(open(p, "rb").read() for p in sources)).hexdigest()
    if os.path.exists(path) and open(path + ".stamp").read() == stamp:
        return path
    order = []
    modprobe = system_tool("modprobe")
    for module in MODULES:
        shown = subprocess.run([modprobe, "-S", version, "--show-depends", module], check=True,
                               capture_output=True, text=True).stdout
        for line in shown.splitlines():
            parts = line.split()
            if parts and parts[0] == "insmod" and parts[1] not in order:
                order.append(parts[1])
    with tempfile.TemporaryDirectory() as tree:
        for folder in ["bin", "modules", "dev", "proc", "sys", "newroot"]:
            os.makedirs(os.path.join(tree, folder))
        shutil.copy("/bin/busybox", os.path.join(tree, "bin/busybox"))
        shutil.copy(os.path.join(HERE, "init"), os.path.join(tree, "init"))
        os.chmod(os.path.join(tree, "init"), 0o755)
        names = []
        for module in order:
            name = os.path.basename(module)
            data = open(module, "rb").read()
            if name.endswith(".xz"):
                data, name = lzma.decompress(data), name[:-3]
            with open(os.path.join(tree, "modules", name), "wb") as out:
                out.write(data)
            names.append(name)
        with open(os.path.join(tree, "modules/order"), "w") as out:
            out.write("\n".join(names) + "\n")
        listing = subprocess.run(["find", "."], cwd=tree, check=True, capture_output=True).stdout
        archive = subprocess.run(["cpio", "-o", "-H", "newc", "--quiet"], cwd=tree, input=listing,
                                 check=True, capture_output=True).stdout
    with gzip.open(path, "wb", compresslevel=1) as out:
        out.write(archive)
    with open(path + ".stamp", "w") as out:
        out.write(stamp)
    return path


def qemu_disks():
    escape = lambda text: text.replace(",", ",,")  # a comma in a QEMU option value is doubled
    args = ["-device", "virtio-scsi-pci,id=scsi", "-device", "ich9-ahci,id=ahci"]
    ports = 0
    for index, disk in enumerate(DISKS):
        if disk.stack == "none":
            continue
        node = f"disk{index}"
        # A disk of zeros: only its identity matters.
        args += ["-blockdev", f"driver=null-co,node-name={node},size=67108864,read-zeroes=on"]
        if disk.stack == "scsi":
            vendor, product, revision = map(escape, disk.identity)
            args += ["-device", f"scsi-hd,bus=scsi.0,drive={node},vendor={vendor},"
                                f"product={product},ver={revision}"]
        elif disk.stack == "ata":
            args += ["-device", f"ide-hd,bus=ahci.{ports},drive={node},model={escape(disk.identity[0])}"]
            ports += 1
        else:
            args += ["-device", f"virtio-blk-pci,drive={node},serial={escape(disk.identity[0])}"]
    return args


def prepare_share(share, build, programs, planted_dlls, driver, keeper, kit_zip, standins):
    shutil.rmtree(share, ignore_errors=True)
    os.makedirs(share)
    # A prefix of the guest's own, made as the session makes each of its prefixes: a clone of
    # the session's template, which no wineserver uses.
    subprocess.run([os.path.join(HERE, "..", "..", "cmake", "wine-session.sh"), "clone", build,
                    "win64", os.path.join(share, "prefix")], check=True, stdin=subprocess.DEVNULL)
    # The guest runs this machine's own Wine, which made the template, and a clone is never
    # updated: Wine in the guest, which sees its install over 9p, would otherwise take it for
    # an old one and update it at its first start, a minute of the emulated processor's, while
    # the first program waits for a desktop.
    for folder, source in programs.items():
        os.makedirs(os.path.join(share, "programs", folder))
        shutil.copy(source, os.path.join(share, "programs", folder, "Kelvorn.exe"))
        for name in PLANTED_NAMES if folder in planted_dlls else []:
            shutil.copy(planted_dlls[folder], os.path.join(share, "programs", folder, name + ".dll"))
    os.makedirs(os.path.join(share, "driver"))
    shutil.copy(driver, os.path.join(share, "driver", "e2e_tests.exe"))
    shutil.copy(keeper, os.path.join(share, "driver", "desktop_keeper.exe"))
    shutil.copy(os.path.join(HERE, "guest.sh"), os.path.join(share, "guest.sh"))
    with zipfile.ZipFile(kit_zip) as kit:
        kit.extractall(os.path.join(share, "kit"))
    # A kit whose programs are broken builds, their checksums made to match: presses that only
    # a drive that answers can judge.
    folder = os.path.join(share, "kit-standins")
    with zipfile.ZipFile(kit_zip) as kit:
        kit.extractall(folder)
    for place, standin in standins.items():
        shutil.copy(standin, os.path.join(folder, place))
    sums = os.path.join(folder, "SHA256SUMS")
    made = []
    for line in open(sums, encoding="utf-8").read().splitlines():
        name = line[66:]
        data = open(os.path.join(folder, name), "rb").read()
        made.append(f"{hashlib.sha256(data).hexdigest()}  {name}\n")
    open(sums, "w", encoding="utf-8", newline="\n").write("".join(made))
    with open(os.path.join(share, "plan.tsv"), "w") as plan:
        for run in runs():
            vendor, product = run.disk.sysfs()
            program = f"Z:\\mnt\\programs\\{run.program}\\Kelvorn.exe"
            planted = ",".join(PLANTED_NAMES) if run.planted else ""
            plan.write("\t".join([run.name, program, run.disk.expect, run.disk.stack, vendor, product,
                                  planted, run.window]) + "\n")


def boot(kernel_path, initrd, share, log_path):
    # One processor fewer than this process may use (at least one, at most four): the guest runs
    # ahead of the other tests, and with every processor it starved them. Measured on two
    # processors: with two the guest took 421 s and 563 s of processor time and the tests beside
    # it waited; with one, 470 s and 479 s, the other processor left to them.
    cores = max(1, min(4, len(os.sched_getaffinity(0)) - 1))
    command = [
        "qemu-system-x86_64", "-accel", "tcg", "-smp", str(cores), "-m", "2048",
        "-display", "none", "-monitor", "none", "-serial", f"file:{log_path}", "-nic", "none",
        "-no-reboot", "-kernel", kernel_path, "-initrd", initrd,
        "-append", "console=ttyS0 quiet panic=-1",
        "-virtfs", "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap",
        "-virtfs", f"local,path={share},mount_tag=share,security_model=none,multidevs=remap",
    ] + qemu_disks()
    started = time.monotonic()
    try:
        subprocess.run(command, check=True, stdin=subprocess.DEVNULL, timeout=GUEST_SECONDS,
                       preexec_fn=ahead_of_the_rest)
    except subprocess.TimeoutExpired:
        # What the guest got to is in its log, each step stamped with its time since boot.
        steps = os.path.join(share, "guest.log")
        shown = open(steps, errors="replace").read()[-3000:] if os.path.exists(steps) else ""
        raise SystemExit(f"the guest had not powered off {GUEST_SECONDS} s after its start; what "
                         f"it did:\n{shown or '(it wrote no log: see ' + log_path + ')'}")
    return cores, time.monotonic() - started


def ahead_of_the_rest():
    """The guest is the longest test of all, and its emulated processor waits for none of the
    other tests: where the machine allows it (as root), it goes a little ahead of them."""
    try:
        os.nice(-3)
    except OSError:
        pass


def driver_results(share):
    """{run name: None when it passed, else its failure messages}, for the runs the driver ran."""
    path = os.path.join(share, "results.xml")
    if not os.path.exists(path):
        return None
    results = {}
    for case in ElementTree.parse(path).iter("testcase"):
        failures = [html.unescape(f.get("message", "")) for f in case.iter("failure")]
        if case.get("result", "completed") == "completed" and case.get("status") != "notrun":
            results[case.get("name")] = "\n".join(failures) if failures else None
    return results


def kernel_saw(share, run):
    """The SG_IO requests and the SCSI commands the kernel saw during a run."""
    try:
        trace = open(os.path.join(share, "trace", run.name + ".txt"), errors="replace").read()
    except FileNotFoundError:
        return None, None
    requests = len(re.findall(r"sys_enter: NR (?:16|54) \(\w+, 2285,", trace))
    commands = re.findall(r"scsi_dispatch_cmd_start: host_no=(\d+) channel=(\d+) id=(\d+) lun=(\d+)"
                          r".*cmnd=\((\S+) - raw=([0-9a-f ]+)\)", trace)
    return requests, [(":".join(c[:4]), c[4], c[5].strip()) for c in commands]


def shown_text(failure):
    """The dialog text a failed run saw, as the driver's failure message quotes it (the fault
    NotItsMessage names: it says "...")."""
    quoted = re.search(r'it says \\"(.*?)\\"', failure)
    if not quoted:
        return "something unknown"
    return re.sub(r"\\x([0-9A-Fa-f]+)", lambda m: chr(int(m.group(1), 16)), quoted.group(1))


def check_kernel_view(run, switched, requests, commands):
    """Faults in what reached the disk: one INQUIRY of the program's block per press."""
    if requests is None:
        return ["no trace of the run"]
    faults = []
    expected_requests = 0 if run.disk.stack == "none" else run.presses
    if requests != expected_requests:
        faults.append(f"{requests} SG_IO requests for {run.presses} presses, not {expected_requests}")
    if run.disk.stack in ("scsi", "ata"):
        address = switched.split(" ")[1] if " " in switched else "?"
        wanted = [(address, "INQUIRY", INQUIRY_CDB)] * run.presses
        if commands != wanted:
            faults.append(f"the disk {address} got {commands}, not {wanted}")
    elif commands:
        faults.append(f"SCSI commands reached a disk: {commands}")
    return faults


def planted_loads(share, run):
    """What the planted DLLs noted of their loads: [(before or after, path)]."""
    try:
        lines = open(os.path.join(share, "programs", run.program, "planted-loads.txt"),
                     encoding="utf-8").read().splitlines()
    except FileNotFoundError:
        return []
    return [tuple(line.split("\t", 1)) for line in lines if "\t" in line]


def judge_planted(run, loads):
    """Faults in a planted run's loads; prints what was loaded, and when."""
    for when, path in loads:
        shown = ("once the program's own code had begun" if when == "after"
                 else "during Wine's start-up, before the program's entry (Wine's, not the program's)")
        print(f"  {run.name}: planted {path} loaded {shown}")
    after = [path for when, path in loads if when == "after"]
    if run.name == PLANTED_CONTROL:
        if not after:
            return [f"{run.name}: the build without the guard loaded no planted DLL once its code had "
                    "begun, so the planted runs cannot tell a guarded program from an unguarded one"]
        print("  the negative control loaded a planted DLL once its code had begun, as it must")
        return []
    if not loads:
        print(f"  {run.name}: no planted DLL was loaded at all")
    return [f"{run.name}: planted {path} was loaded once the program's own code had begun"
            for path in after]


def table(outcomes):
    """The table, as docs/testing.md shows it, of what the programs showed on each disk."""
    lines = ["| Disk | Identity | Answered by | " + " | ".join(name for _, name in PROGRAMS) + " |",
             "|---|---|---|" + "---|" * len(PROGRAMS)]
    for disk in DISKS:
        cells = [outcomes[f"{disk.label}.{arch}"] for arch, _ in PROGRAMS]
        lines.append(f"| {disk.what} | {disk.shown_identity()} | {STACKS[disk.stack]} | "
                     + " | ".join(cells) + " |")
    return "\n".join(lines)


def documented_table(page):
    text = open(page, encoding="utf-8").read()
    section = re.search(r"^## Tested against\n(.*?)(?=^## |\Z)", text, re.S | re.M)
    if not section:
        return None
    return "\n".join(line for line in section.group(1).splitlines() if line.startswith("|"))


def kit_step(share, kit, log):
    """The real-drive step's line and details in a kit's partial results, and the kit's output."""
    path = os.path.join(share, log)
    if os.path.exists(path):
        print(f"--- {log}\n" + open(path, encoding="utf-8", errors="replace").read().rstrip())
    try:
        lines = open(os.path.join(share, kit, "kit-results-partial.txt"),
                     encoding="utf-8-sig").read().splitlines()
    except FileNotFoundError:
        return None, []
    at = [i for i, line in enumerate(lines) if line.startswith("real-drive: ")]
    if not at:
        return None, []
    details = []
    for line in lines[at[0] + 1:]:
        if not line.startswith("  "):
            break
        details.append(line)
    return lines[at[0]], details


# The broken builds of the kit that runs on VMware's disk, each in the place of a program, and
# what real-drive must tell of its press there: a window whose button comes up after it and whose
# press shows its message from a message posted after the press came back, which passes (the kit
# once told it as showing nothing, though drive 0 answered); a press that shows nothing, which
# fails the step.
STANDINS = {
    "late": ("Kelvorn.exe", f'Kelvorn.exe (32-bit) showed "{FOUND}" captioned "Kelvorn"'),
    "silent": ("win64/Kelvorn.exe",
               "win64\\Kelvorn.exe (64-bit) as a user runs it: showed nothing, though drive 0 "
               "answered the direct SCSI pass-through with \"VMware  Virtual disk    2.0"),
}


def judge_kit(share):
    """Faults in what the kit's real-drive step recorded on VMware's disk."""
    step, details = kit_step(share, "kit", "kit.log")
    if step is None:
        return ["the kit's real-drive step left no line in kit-results-partial.txt"]
    if not step.startswith("real-drive: passed"):
        return [f"the kit's real-drive step did not pass: {step}"]
    faults = []
    # As the drive lays it out: whatever follows the revision is the drive's to say.
    answer = '"VMware  Virtual disk    2.0'
    if not any(line.startswith(f"  The kit's own INQUIRY: drive 0 answered {answer}")
               for line in details):
        faults.append(f"the kit did not record what drive 0 answered its own INQUIRY: {details}")
    for program in ("Kelvorn.exe (32-bit)", "win64\\Kelvorn.exe (64-bit)"):
        if f'{program} showed "{FOUND}"' not in step:
            faults.append(f"the kit did not record VMware's message for {program}: {step}")
    if not faults:
        print("  the kit's real-drive step recorded VMware's message for both programs")

    step, _ = kit_step(share, "kit-standins", "kit-standins.log")
    if step is None or not step.startswith("real-drive: FAILED"):
        faults.append(f"on VMware's disk the kit with the stand-ins did not fail real-drive: {step}")
    for standin, (_, told) in STANDINS.items():
        if step is None or told not in step:
            faults.append(f"on VMware's disk the kit did not tell the {standin} stand-in as "
                          f"{told!r}: {step}")
        else:
            print(f"  the kit told the {standin} stand-in as it is")
    return faults


def main():
    (build, driver, program32, program64, wrong, planted32, planted64, unguarded, testing_page,
     kit_zip, silent, keeper, late32) = (os.path.abspath(a) for a in sys.argv[1:14])
    programs = {"win32": program32, "win64": program64, "wrong-request": wrong,
                "planted-win32": program32, "planted-win64": program64,
                "planted-unguarded": unguarded}
    planted_dlls = {"planted-win32": planted32, "planted-win64": planted64,
                    "planted-unguarded": planted64}
    standins = {place: {"late": late32, "silent": silent}[standin]
                for standin, (place, _) in STANDINS.items()}
    for path in list(programs.values()) + list(planted_dlls.values()) + list(standins.values()):
        if not os.path.exists(path):
            raise SystemExit(f"{path} is missing: `make build` makes both programs")
    work = os.path.join(build, "real-disks")
    share = os.path.join(work, "share")
    os.makedirs(work, exist_ok=True)
    version, kernel_path = kernel()
    initrd = initramfs(version, work)
    if not os.path.exists(kit_zip):
        raise SystemExit(f"{kit_zip} is missing: `make windows-kit` makes it")
    prepare_share(share, build, programs, planted_dlls, driver, keeper, kit_zip, standins)
    # The programs that ran are the shipped ones, byte for byte.
    for folder in ("win32", "win64", "planted-win32", "planted-win64"):
        copied = os.path.join(share, "programs", folder, "Kelvorn.exe")
        if open(copied, "rb").read() != open(programs[folder], "rb").read():
            raise SystemExit(f"the copy of {programs[folder]} differs from it")

    console = os.path.join(work, "console.log")
    try:
        cores, seconds = boot(kernel_path, initrd, share, console)
    finally:
        # The prefix's clone goes; the logs, traces and results stay.
        shutil.rmtree(os.path.join(share, "prefix"), ignore_errors=True)
    print(f"guest: kernel {version}, {cores} processors, {seconds:.0f} s")
    for name in ("guest.log", "driver.log"):
        path = os.path.join(share, name)
        if os.path.exists(path):
            print(f"--- {name}\n" + open(path, errors="replace").read().rstrip())
    results = driver_results(share)
    if results is None:
        print(open(console, errors="replace").read()[-4000:])
        raise SystemExit("the driver left no results: the guest's console is above")
    switches = {}
    if os.path.exists(os.path.join(share, "switches.tsv")):
        for line in open(os.path.join(share, "switches.tsv")):
            name, _, found = line.rstrip("\n").split("\t")
            switches[name] = found

    faults = []
    outcomes = {}
    print("\nrun                           drive 0           driver   kernel saw")
    for run in runs():
        switched = switches.get(run.name, "not switched")
        requests, commands = kernel_saw(share, run)
        failure = results.get(run.name, "did not run")
        kernel_faults = check_kernel_view(run, switched, requests, commands)
        print(f"{run.name:29} {switched:17} {'passed' if failure is None else 'FAILED':8} "
              f"{requests} SG_IO, {len(commands or [])} SCSI commands")
        if run.planted:
            faults += judge_planted(run, planted_loads(share, run))
        if run.name == PLANTED_CONTROL:
            # Whether it shows its message with a DLL that exports nothing is not the point.
            print(f"  {run.name}: the driver {'passed' if failure is None else 'failed: ' + failure}")
            continue
        if run.name == CONTROL:
            # A right request and a wrong one must not look alike.
            if failure is None or "the wrong message" not in failure:
                faults.append(f"{run.name}: the wrong request must fail on the message, not "
                              f"{'pass' if failure is None else repr(failure)}")
            else:
                print(f"  the negative control failed, as it must: it showed {shown_text(failure)}")
            continue
        if failure is not None:
            faults.append(f"{run.name}: {failure}")
        faults += [f"{run.name}: {fault}" for fault in kernel_faults]
        outcomes[run.name] = SHOWN[run.disk.expect] if failure is None else "FAILED"

    faults += judge_kit(share)
    shown = table(outcomes)
    if documented_table(testing_page) != shown:
        faults.append("docs/testing.md's table under '## Tested against' is not what ran; "
                      "it should be:\n"
                      + shown)
    for fault in faults:
        print("FAULT:", fault)
    print(f"{len(runs())} runs: {'all as expected' if not faults else f'{len(faults)} faults'}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
