/*
 * Puts result pictures in order, joins them into a movie, and writes a CSV table beside it telling
 * how frames were placed or why they were left out. NightMovie takes them one by one through add,
 * in playing order, and keeps its state in Encoding. Pictures aligned by the disk go to the
 * encoder at once; those aligned by image wait with their shifts until finish, which knows the
 * part they all cover. finish then plays the bounce, closes the movie and writes the table last. A
 * failing encoder is remembered and ends the movie, whereas an unsuitable frame is merely left
 * out.
 */
#include "pipeline/animation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

#include "align/phase_correlation.h"
#include "image/atomic_file.h"
#include "image/image16_convert.h"
#include "image/image_file_reader.h"
#include "image/image_format.h"
#include "movie/movie_writer.h"
#include "pipeline/orientation_steps.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

std::string number(double value, int decimals) {
    // snprintf cuts a longer text to fit this buffer instead of running past it.
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Why the shift found for a frame cannot be trusted, or "" when it can.
std::string distrustText(const ImageShift& shift) {
    switch (trustOf(shift)) {
        case ShiftTrust::Trusted:
            return "";
        case ShiftTrust::NoClearPeak:
            return "it could not be aligned on the first frame (correlation " +
                   number(shift.quality, 3) + ")";
        case ShiftTrust::BlurredFrame:
            return "it is too blurred to be aligned: blurred " + number(shift.relativeBlur, 1) +
                   " px (sigma) more than the first frame";
        case ShiftTrust::BlurredReference:
            // The sign is turned for the reader: a relative blur of -1.5 is told as 1.5 px.
            return "the first frame is too blurred to align it on: blurred " +
                   number(-shift.relativeBlur, 1) + " px (sigma) more than this one";
    }
    return "";
}

// A field of the table, quoted when a comma, quote or line break in it would split it.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside a quoted field is doubled, as CSV readers expect: 6" wide, tall becomes
        // "6"" wide, tall".
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

// A movie narrower or lower than this shows the whole frame instead of the part every frame
// covers.
constexpr int kLeastCoveredSide = 16;

// This text is both written at the top of new tables and used by tableProblem to recognise earlier
// ones. When the columns change, the former header has to be kept beside it, or existing tables
// would be refused as foreign files.
constexpr std::string_view kTableHeader =
    "frame,file,capture_time_utc,centre_x,centre_y,radius,p_deg,rotation_deg,shift_x,shift_y,"
    "method,quality,note,movie_width,movie_height\n";
// The header of tables made before they told the movie's size, which a run may replace too.
constexpr std::string_view kSizelessTableHeader =
    "frame,file,capture_time_utc,centre_x,centre_y,radius,p_deg,rotation_deg,shift_x,shift_y,"
    "method,quality,note\n";

// A full device said as a person would, naming the folder whose device it is; any other
// failure keeps its own words.
StepFailure movieFailure(StepFailure failure, const fs::path& written) {
    if (failure.kind == FailureKind::NoSpace) {
        // A bare file name has no parent path, and the folder is then named as ".".
        const fs::path folder = written.has_parent_path() ? written.parent_path() : ".";
        failure.reason = "cannot write " + written.filename().string() +
                         ": no space left on the device holding " + folder.string();
    }
    return failure;
}

Bitmap32 readPicture(const fs::path& picture) {
    const ImageFormatEntry& entry = imageFormatEntry(imageFormatOf(picture.string()));
    // A format without a frame reader of its own goes through the general image reader.
    return entry.readFrame ? entry.readFrame(picture.string()) : readImageFile(picture.string());
}

// Why the table cannot go where it belongs without taking the place of something this program
// did not write: a folder, a device, or a file that does not begin as its tables do.
std::optional<std::string> tableProblem(const fs::path& table) {
    std::error_code error;
    const fs::file_status status = fs::status(table, error);
    if (!fs::exists(status)) {
        return std::nullopt;
    }
    const std::string cannot = "Cannot write the movie's table " + table.string() + ": ";
    if (fs::is_directory(status)) {
        return cannot + "a folder has that name";
    }
    // Sized for the longer header and filled with NULs, so a shorter file leaves NULs at the end
    // and can still match the older header.
    std::string start(kTableHeader.size(), '\0');
    std::ifstream in;
    // Only a regular file is opened, since opening a pipe could block. For anything else nothing
    // is read, gcount stays 0 and the path is refused below, as is an empty file.
    if (fs::is_regular_file(status)) {
        in.open(table, std::ios::binary);
        in.read(start.data(), static_cast<std::streamsize>(start.size()));
    }
    if (in.gcount() <= 0 ||
        !(start.starts_with(kTableHeader) || start.starts_with(kSizelessTableHeader))) {
        return cannot + "a file there is no table of a movie made here, and would be replaced";
    }
    return std::nullopt;
}

}  // namespace

// Tells of problems before any frame is worked on, and returns the first one found. The movie's
// name is checked first because movieFormatOf is dereferenced further down without a test and
// relies on a name that has a format.
StepResult<Done> checkMovie(const AnimationSettings& settings) {
    if (const std::optional<std::string> problem = movieProblem(settings.movie)) {
        return StepFailure{FailureKind::Unwritable, *problem};
    }
    if (const std::optional<std::string> problem = tableProblem(alignmentTableOf(settings.movie))) {
        return StepFailure{FailureKind::Unwritable, *problem};
    }
    const MovieSettings movie{.fps = settings.fps, .quality = settings.quality};
    if (const std::optional<std::string> problem =
            movieSettingsProblem(*movieFormatOf(settings.movie), movie)) {
        return StepFailure{FailureKind::BadSetting, *problem};
    }
    return Done{};
}

fs::path alignmentTableOf(const fs::path& movie) {
    fs::path table = movie;
    // The ending is appended, not replaced: "night.mp4" gives "night.mp4.csv", so movies of one
    // name in two formats keep separate tables.
    return table += ".csv";
}

FrameOrder captureOrder(const std::vector<std::string>& files, const CaptureTimeSettings& capture) {
    std::vector<std::optional<TimePoint>> moments;
    for (const std::string& file : files) {
        StepResult<FrameMoment> moment = frameMoment(file, capture);
        // A frame whose moment cannot be told still takes its slot, as moments and files must
        // match index by index.
        moments.push_back(moment ? std::optional(moment->utc.time) : std::nullopt);
    }
    return orderOfMoments(files, moments);
}

FrameOrder orderOfMoments(const std::vector<std::string>& files,
                          const std::vector<std::optional<TimePoint>>& moments) {
    FrameOrder order;
    order.withoutTime = static_cast<int>(std::count(moments.begin(), moments.end(), std::nullopt));
    order.indices.resize(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        order.indices[i] = i;
    }
    // Times are used only if no frame lacks one. A mixture of comparisons by time and by name
    // could contradict itself, and a sort needs a consistent order, so a single missing time puts
    // the whole list in order of file name.
    order.timeOrdered = order.withoutTime == 0;
    std::stable_sort(order.indices.begin(), order.indices.end(), [&](std::size_t a, std::size_t b) {
        // timeOrdered is tested first, which makes it certain that both moments hold a value when
        // they are dereferenced. Equal times fall through to the file names.
        if (order.timeOrdered && *moments[a] != *moments[b]) {
            return *moments[a] < *moments[b];
        }
        return files[a] < files[b];
    });
    // Equal times are neighbours after the sort, so one pass finds the groups. With times 10, 10,
    // 12, first goes from 0 to 2 to 3 and one group of two files is recorded; a file alone at its
    // time is not.
    for (std::size_t first = 0; order.timeOrdered && first < files.size();) {
        std::size_t end = first + 1;
        std::vector<std::string> tied{files[order.indices[first]]};
        for (; end < files.size() && moments[order.indices[end]] == moments[order.indices[first]];
             ++end) {
            tied.push_back(files[order.indices[end]]);
        }
        if (tied.size() > 1) {
            order.sameTime.push_back(std::move(tied));
        }
        first = end;
    }
    return order;
}

FramePlacement placementOf(const ComposedFrame& composed) {
    FramePlacement placement;
    if (composed.moment) {
        placement.captureTime = isoTime(*composed.moment);
        placement.p = composed.moment->sun.p;
    }
    if (composed.limb) {
        placement.disk = composed.limb->circle;
        if (composed.limb->automatic) {
            placement.limbRms = composed.limb->automatic->outlineRms();
        }
    }
    if (const std::optional<OrientedView>& view = composed.view) {
        // Source pixels per output pixel. A half width of 200 on a side of 400 gives 1, and the
        // middle of the output is then at 199.5; a view centred on x = 202.5 has shiftX = -3,
        // meaning the content moved 3 pixels to the left.
        const double scale = 2 * view->halfWidth / view->side;
        const double middle = (view->side - 1) / 2.0 * scale;
        placement.rotation = view->clockwiseDegrees;
        placement.shiftX = middle - view->centreX;
        placement.shiftY = middle - view->centreY;
    }
    return placement;
}

// Writes nine fields parted by blanks, with "-" for a missing value so that the count stays the
// same. placementFromText reads them back by position, so the two must change together. Numbers
// keep three decimals, and finer detail is lost on the way.
std::string placementText(const FramePlacement& placement) {
    std::ostringstream text;
    text << (placement.captureTime.empty() ? "-" : placement.captureTime);
    if (placement.disk) {
        text << ' ' << number(placement.disk->centerX, 3) << ' '
             << number(placement.disk->centerY, 3) << ' ' << number(placement.disk->radius, 3);
    } else {
        text << " - - -";
    }
    text << ' ' << (placement.p ? number(*placement.p, 3) : "-") << ' '
         << number(placement.rotation, 3) << ' ' << number(placement.shiftX, 3) << ' '
         << number(placement.shiftY, 3) << ' '
         << (placement.limbRms ? number(*placement.limbRms, 3) : "-");
    return text.str();
}

std::optional<FramePlacement> placementFromText(const std::string& text) {
    std::istringstream fields(text);
    std::string time, x, y, r, p, rotation, shiftX, shiftY, rms, more;
    // Exactly nine fields are accepted: a tenth that can be read into more refuses the text just
    // as a missing one does.
    if (!(fields >> time >> x >> y >> r >> p >> rotation >> shiftX >> shiftY >> rms) ||
        (fields >> more)) {
        return std::nullopt;
    }
    const auto optionalNumber = [](const std::string& field) -> std::optional<double> {
        if (field == "-") {
            return std::nullopt;
        }
        // stod throws on a field that does not begin with a number; the catch below turns that
        // into no placement.
        return std::stod(field);
    };
    try {
        FramePlacement placement;
        placement.captureTime = time == "-" ? "" : time;
        // The x field alone decides whether there is a disk. With "-" there, y and r are not
        // looked at.
        if (x != "-") {
            placement.disk = CircleFit{std::stod(x), std::stod(y), std::stod(r)};
        }
        placement.p = optionalNumber(p);
        placement.rotation = std::stod(rotation);
        placement.shiftX = std::stod(shiftX);
        placement.shiftY = std::stod(shiftY);
        placement.limbRms = optionalNumber(rms);
        return placement;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> movieResultOf(const std::vector<std::string>& names) {
    static const char* const kPreferred[] = {
        "NegativeColoring",  "Colorization",  "BlendedVersion", "Un-BlendedVersion",
        "SNegativeColoring", "SColorization", "Image-8BitHigh"};
    // The list is in order of preference, and a name further down is considered only when no file
    // begins with an earlier one. Within one base the first match is kept until a PNG replaces it:
    // "Colorization.jpg" followed by "Colorization.png" gives the PNG. Because the match is at the
    // very start, "SColorization" does not count as "Colorization".
    for (const char* base : kPreferred) {
        std::optional<std::string> found;
        for (const std::string& name : names) {
            if (name.rfind(base, 0) == 0 && (!found || imageFormatOf(name) == ImageFormat::Png)) {
                found = name;
            }
        }
        if (found) {
            return found;
        }
    }
    return std::nullopt;
}

// The movie being written: the encoder once the first frame gives the size, the reference the
// others are aligned on, the table's lines, and what a bounce plays back.
struct NightMovie::Encoding {
    AnimationSettings settings;
    std::vector<Color32> palette;
    // Empty until the first call of encode, as the size of the movie's pictures is not known
    // earlier.
    std::optional<MovieWriter> writer;
    std::unique_ptr<PhaseCorrelator> reference;
    // Zero until the first result has been read; add uses that to tell whether the size is still
    // open.
    int width = 0;
    int height = 0;
    // The table's lines but for the movie's size, which only the end knows; whether each
    // frame is shown.
    std::vector<std::pair<std::string, bool>> rows;
    // Keeps the path and not the pixels, so memory stays small over a long night. shownPart reads
    // the picture again in finish, so for image alignment or a bounce the result files must still
    // exist then.
    struct Shown {
        fs::path picture;
        double shiftX;
        double shiftY;
    };
    std::vector<Shown> shown;
    // Counts the frames refused by add as well as those reported through leaveOut.
    int leftOut = 0;
    std::optional<StepFailure> broken;  // the encoder's or the disk's failure, which ends it

    // A frame's line; one never placed leaves the placement's fields empty.
    void row(const std::string& frame, const std::string& file,
             const std::optional<FramePlacement>& placement, const std::string& method,
             const std::string& quality, const std::string& note) {
        const auto optional = [](const std::optional<double>& value) {
            return value ? number(*value, 3) : std::string();
        };
        const FramePlacement none;
        // value_or returns a copy, and binding it to a const reference keeps that copy alive to
        // the end of the method.
        const FramePlacement& p = placement.value_or(none);
        std::string table = frame + "," + csvField(file) + "," + p.captureTime + ",";
        // The two commas stand for three empty fields, the one before them being written already.
        // In the placement part below, the text brings its own leading comma, hence three. These
        // counts keep the later columns in place.
        table += p.disk ? number(p.disk->centerX, 3) + "," + number(p.disk->centerY, 3) + "," +
                              number(p.disk->radius, 3)
                        : ",,";
        table += "," + optional(p.p);
        table += placement ? "," + number(p.rotation, 3) + "," + number(p.shiftX, 3) + "," +
                                 number(p.shiftY, 3)
                           : ",,,";
        table += "," + method + "," + quality + "," + csvField(note);
        // An empty frame number is what marks a frame as left out, and tableText then leaves its
        // size columns empty.
        rows.emplace_back(std::move(table), !frame.empty());
    }

    // The table whole: each frame shown with the size of the movie's pictures.
    std::string tableText(int movieWidth, int movieHeight) const {
        std::string text(kTableHeader);
        const std::string size =
            "," + std::to_string(movieWidth) + "," + std::to_string(movieHeight) + "\n";
        for (const auto& [row, shownFrame] : rows) {
            text += row + (shownFrame ? size : ",,\n");
        }
        return text;
    }

    // The picture moved by the found shift, sub-pixel, so its content lies where the first
    // frame's does; the frame's edge filled with its sky.
    Bitmap32 moved(const Bitmap32& picture, double dx, double dy) const {
        // An unmoved picture skips the resampling and keeps its exact pixels.
        if (dx == 0 && dy == 0) {
            return picture;
        }
        // Content lying dx to the right of its place is brought back by centring the view dx
        // further right. Half the width over a side of the full width keeps the scale at 1, so the
        // picture is moved but not resized.
        const OrientedView view{.centreX = (picture.width() - 1) / 2.0 + dx,
                                .centreY = (picture.height() - 1) / 2.0 + dy,
                                .halfWidth = picture.width() / 2.0,
                                .side = picture.width(),
                                .rows = picture.height(),
                                .fillWithSky = true};
        return orient(picture, view);
    }

    // The part of the first frame that every frame shown still covers once moved onto it, as
    // [left, left + width) x [top, top + height): the pixels whose place in each frame lies
    // within that frame. The whole frame when the shifts leave no such part.
    struct Area {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
    };
    Area coveredByAll() const {
        // Bounds are in pixel centres, both ends included. For a width of 100 and shifts of 3.4
        // and -2.5, left is 2.5 and right is 95.6; rounded inwards they become 3 and 95, which
        // makes 93 columns.
        double left = 0, top = 0, right = width - 1, bottom = height - 1;
        for (const Shown& frame : shown) {
            left = std::max(left, -frame.shiftX);
            top = std::max(top, -frame.shiftY);
            right = std::min(right, width - 1 - frame.shiftX);
            bottom = std::min(bottom, height - 1 - frame.shiftY);
        }
        const Area area{
            static_cast<int>(std::ceil(left)), static_cast<int>(std::ceil(top)),
            static_cast<int>(std::floor(right)) - static_cast<int>(std::ceil(left)) + 1,
            static_cast<int>(std::floor(bottom)) - static_cast<int>(std::ceil(top)) + 1};
        // Also catches shifts so far apart that right lies before left, where the width comes out
        // as zero or negative.
        if (area.width < kLeastCoveredSide || area.height < kLeastCoveredSide) {
            return {0, 0, width, height};
        }
        return area;
    }

    // A frame's picture moved onto the first and cut to the area.
    Bitmap32 shownPart(const Shown& frame, const Area& area) const {
        const Bitmap32 placed = moved(readPicture(frame.picture), frame.shiftX, frame.shiftY);
        // An area as large as the frame can only start at its corner, so there is nothing to cut.
        if (area.width == width && area.height == height) {
            return placed;
        }
        Bitmap32 part(area.width, area.height);
        for (int y = 0; y < area.height; ++y) {
            const Color32* from = placed.row(area.top + y) + area.left;
            std::copy(from, from + area.width, part.row(y));
        }
        return part;
    }

    void encode(const Bitmap32& picture) {
        // The first picture fixes the movie's size, which under image alignment is that of the
        // covered area. Later pictures must have the same size: add checks the results, and finish
        // cuts them all to one area.
        if (!writer) {
            const MovieSettings movie{
                .fps = settings.fps, .quality = settings.quality, .palette = palette};
            writer.emplace(settings.movie, picture.width(), picture.height(), movie);
        }
        writer->add(picture);
    }
};

NightMovie::NightMovie(const AnimationSettings& settings, const std::vector<Color32>& palette)
    : encoding_(std::make_unique<Encoding>()) {
    encoding_->settings = settings;
    encoding_->palette = palette;
}

// Defined here because Encoding must be a complete type where unique_ptr destroys it.
NightMovie::~NightMovie() = default;

// Either shows the frame or leaves it out with a row that gives the reason. An Unaligned failure
// concerns this frame alone and later ones may still be added; a failure of the encoder is also
// stored in broken and stops the movie.
StepResult<Done> NightMovie::add(const std::string& file, const fs::path& picturePath,
                                 const FramePlacement& placement) {
    Encoding& e = *encoding_;
    const bool byImage = e.settings.align == AlignMethod::Image;
    const std::string method = byImage ? "image" : "disk";
    // Numbers count the frames shown, so one left out leaves no gap: if the second of three is
    // refused, the third becomes frame 2.
    const std::string frameNumber = std::to_string(e.shown.size() + 1);
    const auto leave = [&](const std::string& reason) -> StepResult<Done> {
        ++e.leftOut;
        e.row("", file, placement, method, "", reason);
        return StepFailure{FailureKind::Unaligned, reason};
    };
    StepResult<Bitmap32> picture =
        attemptStep(FailureKind::Unreadable, [&] { return readPicture(picturePath); });
    if (!picture) {
        return leave("its result cannot be read: " + picture.failure().reason);
    }
    // The size is settled by the first result that can be read, even if that frame is left out
    // further down.
    if (e.width == 0) {
        e.width = picture->width();
        e.height = picture->height();
    } else if (picture->width() != e.width || picture->height() != e.height) {
        return leave("its result is " + std::to_string(picture->width()) + " x " +
                     std::to_string(picture->height()) + ", the movie's frames " +
                     std::to_string(e.width) + " x " + std::to_string(e.height));
    }
    double dx = 0, dy = 0;
    // Quality depends on the method: the limb's rms in disk alignment, the correlation in image
    // alignment, where this value is overwritten.
    std::string quality = placement.limbRms ? number(*placement.limbRms, 3) : "";
    FramePlacement shownPlacement = placement;
    if (byImage) {
        // On the frame's own samples: a result's compression (JPEG's blocks lie alike in every
        // frame) would pull every shift towards none.
        StepResult<Image16> samples = attemptStep(FailureKind::Unreadable, [&] {
            const ImageFormatEntry& entry = imageFormatEntry(imageFormatOf(file));
            return entry.readFullDepth ? entry.readFullDepth(file) : widenTo16Bits(*picture, 1);
        });
        if (!samples) {
            return leave("it cannot be read again: " + samples.failure().reason);
        }
        // The shift is measured on the frame's samples but applied to the result's pixels, so one
        // pixel must mean the same in both.
        if (samples->width() != picture->width() || samples->height() != picture->height()) {
            return leave("its result is not the size of the frame, which --align image needs");
        }
        const Image16& grey = *samples;
        if (!e.reference) {
            // The first frame to get this far becomes the reference. Its shift stays 0 and its
            // quality is written as 1.000, the figure for a frame compared with itself.
            e.reference = std::make_unique<PhaseCorrelator>(grey);
            quality = number(1, 3);
        } else {
            StepResult<ImageShift> shift =
                attemptStep(FailureKind::Unaligned, [&] { return e.reference->shiftOf(grey); });
            if (!shift) {
                return leave(shift.failure().reason);
            }
            if (const std::string why = distrustText(*shift); !why.empty()) {
                return leave(why);
            }
            dx = shift->dx;
            dy = shift->dy;
            quality = number(shift->quality, 3);
        }
        // Subtracted because moved() centres the view dx further right, which carries the content
        // left by dx. This is the sign placementOf uses, so the table gives both movements as one
        // sum.
        shownPlacement.shiftX -= dx;
        shownPlacement.shiftY -= dy;
    }
    // Frames placed on the pictures are encoded at the end, once every shift is known: the
    // movie shows only what all of them cover.
    if (!byImage) {
        StepResult<Done> encoded = attemptStep(FailureKind::Unwritable, [&] {
            e.encode(*picture);
            return Done{};
        });
        if (!encoded) {
            e.broken = movieFailure(encoded.failure(), e.settings.movie);
            return *e.broken;
        }
    }
    // Reached only once the frame has been accepted and, in disk alignment, encoded. finish can
    // therefore replay this list without meeting a frame the movie does not have.
    e.shown.push_back({picturePath, dx, dy});
    e.row(frameNumber, file, shownPlacement, method, quality, "");
    return Done{};
}

// For a frame that never had a result to add: its row holds the file and the reason, with the
// placement, method and quality left empty.
void NightMovie::leaveOut(const std::string& file, const std::string& reason) {
    ++encoding_->leftOut;
    encoding_->row("", file, std::nullopt, "", "", reason);
}

bool NightMovie::broken() const {
    return encoding_->broken.has_value();
}

// Requires at least one shown frame and a working encoder. An exception from reading, encoding or
// writing becomes a failure that names the file being written at that moment.
StepResult<MovieSummary> NightMovie::finish() {
    Encoding& e = *encoding_;
    if (e.broken) {
        return *e.broken;
    }
    if (e.shown.empty()) {
        return StepFailure{FailureKind::Unaligned, "no frame could be shown"};
    }
    const fs::path table = alignmentTableOf(e.settings.movie);
    // Tells movieFailure which file was in hand. It starts as the movie and is switched to the
    // table once the movie is closed.
    fs::path writing = e.settings.movie;
    StepResult<MovieSummary> finished = attemptStep(FailureKind::Unwritable, [&] {
        // In disk alignment the stored shifts are all 0, so this is the whole frame and the bounce
        // below shows the pictures uncut.
        const Encoding::Area area = e.coveredByAll();
        if (e.settings.align == AlignMethod::Image) {
            for (const Encoding::Shown& frame : e.shown) {
                e.encode(e.shownPart(frame, area));
            }
        }
        if (e.settings.bounce) {
            // Starts at the last frame but one, so the turning point is not shown twice: frames 1
            // 2 3 play as 1 2 3 2 1. With a single frame there is nothing to go back over.
            for (auto it = e.shown.rbegin() + 1; it < e.shown.rend(); ++it) {
                e.encode(e.shownPart(*it, area));
            }
        }
        // The writer exists by now: shown is not empty, and its frames were encoded either in add
        // or in the loop above.
        e.writer->finish();
        writing = table;
        const std::string text = e.tableText(area.width, area.height);
        // Written after the movie is closed, so a movie that fails to finish does not replace an
        // earlier table.
        writeFileAtomically(table.string(),
                            {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        return MovieSummary{static_cast<int>(e.shown.size()), e.leftOut, table, area.width,
                            area.height};
    });
    return finished ? finished
                    : StepResult<MovieSummary>(movieFailure(finished.failure(), writing));
}

}  // namespace pyrelume
